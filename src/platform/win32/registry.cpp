#include "platform/win32/win32_platform.h"

#include <utility>

#include "platform/win32/wide_string.h"

namespace lumenpyx::platform::win32 {
namespace {

static_assert(registry_access::read == KEY_READ && registry_access::write == KEY_WRITE &&
              registry_access::wow64View32 == KEY_WOW64_32KEY);
static_assert(registry_type::none == REG_NONE && registry_type::string == REG_SZ &&
              registry_type::expandString == REG_EXPAND_SZ && registry_type::binary == REG_BINARY &&
              registry_type::dword == REG_DWORD && registry_type::qword == REG_QWORD);

HKEY RootKey(RegistryRoot root) {
    return root == RegistryRoot::localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// A 32-bit process on 64-bit Windows sees HKEY_LOCAL_MACHINE\Software in its 32-bit view. The
// 64-bit build opens and creates its machine keys in that view too, so that both builds read the
// values installers wrote for the 32-bit one and the log switch key they share. The current
// user's Software key is one for both views and needs no flag; the 32-bit build keeps the access
// it was asked for.
constexpr REGSAM machineView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;

REGSAM Access(RegistryRoot root, std::uint32_t access) {
    return root == RegistryRoot::localMachine ? access | machineView : access;
}

HKEY ToHandle(RegistryKey key) {
    return reinterpret_cast<HKEY>(key);
}

RegistryKey FromHandle(HKEY key) {
    return reinterpret_cast<RegistryKey>(key);
}

}  // namespace

std::optional<RegistryKey> Win32Platform::OpenRegistryKey(RegistryRoot root,
                                                          const std::u16string& subKey,
                                                          std::uint32_t access) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(RootKey(root), WideText(subKey), 0, Access(root, access), &opened) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return FromHandle(opened);
}

std::optional<RegistryKey> Win32Platform::CreateRegistryKey(RegistryRoot root,
                                                            const std::u16string& subKey,
                                                            std::uint32_t access) {
    HKEY created = nullptr;
    if (RegCreateKeyExW(RootKey(root), WideText(subKey), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        Access(root, access), nullptr, &created, nullptr) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return FromHandle(created);
}

RegistryQueryStatus Win32Platform::QueryRegistryValue(RegistryKey key, const std::u16string& name,
                                                      std::uint32_t capacityBytes,
                                                      RegistryValue& value) {
    value = RegistryValue{};
    if (key == 0) {
        return RegistryQueryStatus::notFound;
    }
    // A data pointer is passed even for no capacity: with none, the call would only report the
    // size and answer success for data that do not fit.
    std::string data(capacityBytes == 0 ? 1 : capacityBytes, '\0');
    DWORD type = REG_NONE;
    DWORD size = capacityBytes;
    const LSTATUS status = RegQueryValueExW(ToHandle(key), WideText(name), nullptr, &type,
                                            reinterpret_cast<BYTE*>(data.data()), &size);
    switch (status) {
        case ERROR_SUCCESS:
            value.type = type;
            value.size = size;
            data.resize(size);
            value.data = std::move(data);
            return RegistryQueryStatus::ok;
        case ERROR_MORE_DATA:
            value.type = type;
            value.size = size;
            return RegistryQueryStatus::moreData;
        case ERROR_FILE_NOT_FOUND:
            return RegistryQueryStatus::notFound;
        default:
            return RegistryQueryStatus::failed;
    }
}

void Win32Platform::CloseRegistryKey(RegistryKey key) {
    if (key != 0) {
        RegCloseKey(ToHandle(key));
    }
}

}  // namespace lumenpyx::platform::win32
