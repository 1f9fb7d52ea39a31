/* A telemetry reporter written in C from include/lumenpyx/quill_client.h alone. Built as
 * rquill.dll and placed at operation\cas\rquill.dll below the host's folder, the first place
 * lumenpyx looks, it writes every record it is given to standard error as one line:
 *
 *   c_reporter: layerid=checkout-button-color curver=1 consistent=1 strategyid=11 ver=1
 */
#include <lumenpyx/quill_client.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One record; the interface comes first, so the object pointer lumenpyx passes is the record's. */
typedef struct Record {
    IQuillClient2 client;
    char line[1024];
    size_t used;
} Record;

/* Appends bytes, dropping what no longer fits. */
static void AppendBytes(Record* record, const char* bytes, size_t count) {
    const size_t room = sizeof record->line - 1 - record->used;
    const size_t taken = count < room ? count : room;
    memcpy(record->line + record->used, bytes, taken);
    record->used += taken;
    record->line[record->used] = '\0';
}

/* Appends zero-terminated UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD. */
static void AppendText(Record* record, const QuillChar* text) {
    for (; *text != 0; ++text) {
        unsigned long code = (unsigned long)*text;
        if (code >= 0xD800 && code < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + ((unsigned long)text[1] - 0xDC00);
            ++text;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        char bytes[4];
        size_t count;
        if (code < 0x80) {
            bytes[0] = (char)code;
            count = 1;
        } else if (code < 0x800) {
            bytes[0] = (char)(0xC0 | (code >> 6));
            bytes[1] = (char)(0x80 | (code & 0x3F));
            count = 2;
        } else if (code < 0x10000) {
            bytes[0] = (char)(0xE0 | (code >> 12));
            bytes[1] = (char)(0x80 | ((code >> 6) & 0x3F));
            bytes[2] = (char)(0x80 | (code & 0x3F));
            count = 3;
        } else {
            bytes[0] = (char)(0xF0 | (code >> 18));
            bytes[1] = (char)(0x80 | ((code >> 12) & 0x3F));
            bytes[2] = (char)(0x80 | ((code >> 6) & 0x3F));
            bytes[3] = (char)(0x80 | (code & 0x3F));
            count = 4;
        }
        AppendBytes(record, bytes, count);
    }
}

static void AppendName(Record* record, const QuillChar* name) {
    AppendBytes(record, " ", 1);
    AppendText(record, name);
    AppendBytes(record, "=", 1);
}

/* The slots lumenpyx never calls. */
static int32_t LUMENPYX_QUILL_STDCALL Unused(IQuillClient2* self) {
    (void)self;
    return 0;
}

static int32_t LUMENPYX_QUILL_STDCALL Init(IQuillClient2* self) {
    (void)self;
    return 1;
}

/* The record is written and freed; lumenpyx never touches the object again. */
static int32_t LUMENPYX_QUILL_STDCALL Release(IQuillClient2* self) {
    Record* record = (Record*)self;
    fprintf(stderr, "c_reporter:%s\n", record->line);
    free(record);
    return 0;
}

static int32_t LUMENPYX_QUILL_STDCALL AddInt(IQuillClient2* self, const QuillChar* name,
                                             int32_t value) {
    Record* record = (Record*)self;
    char digits[16];
    const int count = snprintf(digits, sizeof digits, "%ld", (long)value);
    AppendName(record, name);
    AppendBytes(record, digits, (size_t)count);
    return 1;
}

static int32_t LUMENPYX_QUILL_STDCALL AddString(IQuillClient2* self, const QuillChar* name,
                                                const QuillChar* value) {
    Record* record = (Record*)self;
    AppendName(record, name);
    AppendText(record, value);
    return 1;
}

/* The table declaration names the telemetry table; this reporter keeps only the fields. */
static int32_t LUMENPYX_QUILL_STDCALL SetFormat(IQuillClient2* self, const QuillChar* declaration) {
    (void)self;
    (void)declaration;
    return 1;
}

static const IQuillClient2Vtbl recordSlots = {
    .Reserved0 = Unused,
    .Init = Init,
    .Release = Release,
    .Reserved3 = Unused,
    .Reserved4 = Unused,
    .AddInt = AddInt,
    .AddString = AddString,
    .Reserved7 = Unused,
    .Reserved8 = Unused,
    .Reserved9 = Unused,
    .Reserved10 = Unused,
    .Reserved11 = Unused,
    .Reserved12 = Unused,
    .Reserved13 = Unused,
    .Reserved14 = Unused,
    .Reserved15 = Unused,
    .Reserved16 = Unused,
    .Reserved17 = Unused,
    .SetFormat = SetFormat,
};

static int IsClientName(const QuillChar* name) {
    static const char expected[] = "IQuillClient2";
    size_t index = 0;
    while (expected[index] != '\0' && name[index] == (QuillChar)expected[index]) {
        ++index;
    }
    return expected[index] == '\0' && name[index] == 0;
}

/* LUMENPYX_QUILL_EXPORT, on the header's declaration, exports the definition. */
LUMENPYX_QUILL_EXPORT IQuillClient2* LUMENPYX_QUILL_CDECL
GetExportInterface(const QuillChar* interfaceName) {
    if (interfaceName == NULL || !IsClientName(interfaceName)) {
        return NULL;
    }
    Record* record = (Record*)calloc(1, sizeof *record);
    if (record == NULL) {
        return NULL;
    }
    record->client.lpVtbl = &recordSlots;
    return &record->client;
}
