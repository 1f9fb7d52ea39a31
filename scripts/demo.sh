#!/usr/bin/env bash
set -euo pipefail
echo "demo: the host tool and the bundled example are not built yet" >&2
exit 1
