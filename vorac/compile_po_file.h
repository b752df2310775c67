// One compile of a PO file as VORAC runs it: the PO file read, the code
// page of its header or of the request, the reference read in it, the
// tables of the reference with the PO file's texts, checked message by
// message against the reference as a translation source is, and the file
// written unless an error was found. The summary counts every entry.
#pragma once

#include "compile_language_source.h"
#include "printed_warnings.h"

struct CodePage;

// `request.reference_path` is not null. `given` is the page of
// --code-page; null when none was given.
CompileOutcome compile_po_file(const CompileRequest& request, const CodePage* given,
                               PrintedWarnings& findings);
