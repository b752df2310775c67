// A PO file as VORAC's source: its entries, and the code page that its
// texts are converted to, named by the header's "X-Code-Page" field or by
// --code-page, which must then agree with it.
#pragma once

#include <string>
#include <vector>

#include "po_entry.h"
#include "po_reader.h"

struct CodePage;

enum class PoSourceRead {
    read,
    unopened,    // the file cannot be opened: errno says why
    unreadable,  // a read failed: errno says why
    refused,     // not a PO file VORAC takes, or no code page: `fault` says why
};

struct PoSource {
    std::vector<PoEntry> entries;
    const CodePage* page = nullptr;
};

// `given` is the page of --code-page; null when none was given.
PoSourceRead read_po_source(const char* path, const CodePage* given, PoSource& source,
                            PoFault& fault);
