#include "compile_po_file.h"

#include <new>
#include <string>
#include <vector>

#include "check_translation.h"
#include "code_pages.h"
#include "input_file.h"
#include "po_source.h"
#include "po_translation.h"
#include "read_reference.h"
#include "report_reason.h"
#include "write_language_file.h"

namespace {

MessageSet reference_messages(const char* path, const Reference& reference) {
    if (reference.is_compiled) return compiled_messages(path, reference.compiled.messages);
    return source_messages(path, reference.tables, reference.locations);
}

// Every entry counted, as msgfmt --statistics counts them, for scripts.
void print_po_summary(const char* source, const PoEntryCounts& entries,
                      const TranslationCounts& found, const ReportStreams& streams) {
    std::fprintf(errors_stream(streams),
                 "%s: %zu translated, %zu as in the reference, %zu missing, %zu fuzzy; %zu "
                 "errors, %zu warnings\n",
                 source, entries.translated, entries.untranslated, entries.missing, entries.fuzzy,
                 found.errors, found.warnings);
}

// The PO file is read whole before the reference, whose source is read in
// the code page that the PO file names.
bool read_po(const char* path, const CodePage* given, PoSource& source, PrintedWarnings& findings,
             const ReportStreams& streams) {
    PoFault fault;
    switch (read_po_source(path, given, source, fault)) {
    case PoSourceRead::read: return true;
    case PoSourceRead::unopened: {
        const char* reason = input_failure_reason();
        std::fprintf(streams.out, "Can not open input file %s\n", path);
        report_reason(streams, "VORAC", path, reason);
        return false;
    }
    case PoSourceRead::unreadable: {
        const char* reason = input_failure_reason();
        std::fprintf(streams.out, "Error reading input file %s\n", path);
        report_reason(streams, "VORAC", path, reason);
        return false;
    }
    case PoSourceRead::refused:
        findings.report_error_at(path, fault.line, ("error: " + fault.reason).c_str());
        return false;
    }
    return false;
}

// Reports the findings of the PO file's entries and counts them into
// `counts`.
void report_po_findings(const char* path, const std::vector<PoFinding>& findings,
                        PrintedWarnings& printed, TranslationCounts& counts) {
    for (const PoFinding& finding : findings) {
        switch (finding.kind) {
        case FindingKind::error:
            ++counts.errors;
            printed.report_error_at(path, finding.line, ("error: " + finding.text).c_str());
            break;
        case FindingKind::warning:
            ++counts.warnings;
            printed.report_at(path, finding.line, ("warning: " + finding.text).c_str());
            break;
        }
    }
}

// The translation's messages as the check takes them: the lines are those
// of the msgstr that gave each, 0 where the reference's text was kept.
MessageSet po_messages(const char* path, const LanguageTables& tables,
                       const PoTranslation& translation) {
    MessageLocations locations;
    for (std::size_t i = 0; i < translation.message_lines.size(); ++i)
        locations.message_lines[i] = translation.message_lines[i];
    return source_messages(path, tables, locations);
}

CompileOutcome read_check_and_write(const CompileRequest& request, const CodePage* given,
                                    LanguageTables& tables, Reference& reference,
                                    PrintedWarnings& findings) {
    const char* po_path = request.source_path;
    PoSource source;
    const ReportStreams& streams = request.streams;
    if (!read_po(po_path, given, source, findings, streams)) {
        print_unchecked_summary(po_path, RefusedFile::source, streams);
        return CompileOutcome::refused;
    }
    if (read_reference("VORAC", request.reference_path, code_page_number(*source.page), reference,
                       streams) != ReferenceRead::read) {
        print_unchecked_summary(po_path, RefusedFile::reference, streams);
        return CompileOutcome::refused;
    }
    PoTranslation translation;
    const PoCompiled compiled =
        tables_from_po(source.entries, compiled_form(reference), *source.page, tables, translation);
    TranslationCounts found;
    report_po_findings(po_path, translation.findings, findings, found);
    const TranslationCounts checked =
        check_translation(po_messages(po_path, tables, translation),
                          reference_messages(request.reference_path, reference), findings);
    findings.print_hidden_count();
    found.errors += checked.errors;
    found.warnings += checked.warnings;
    CompileOutcome outcome = CompileOutcome::written;
    if (compiled == PoCompiled::refused || found.errors != 0)
        outcome = CompileOutcome::refused;
    else if (write_language_file(request.output_path, tables, po_path, streams) !=
             FileWritten::written)
        outcome = CompileOutcome::unwritable;
    print_po_summary(po_path, translation.counts, found, streams);
    return outcome;
}

}  // namespace

CompileOutcome compile_po_file(const CompileRequest& request, const CodePage* given,
                               PrintedWarnings& findings) {
    const ReportStreams& streams = request.streams;
    if (refused_as_the_reference(request)) return CompileOutcome::unwritable;
    LanguageTables tables;
    Reference reference;
    if (create_language_tables(tables, obtain_zeroed_block, streams) != TablesCreated::created ||
        create_language_tables(reference.tables, obtain_zeroed_block, streams) !=
            TablesCreated::created)
        return CompileOutcome::tables_not_obtained;
    try {
        return read_check_and_write(request, given, tables, reference, findings);
    } catch (const std::bad_alloc&) {
        return CompileOutcome::out_of_memory;
    }
}
