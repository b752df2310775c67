#include "compile_language_source.h"

#include <cstdio>
#include <new>

#include "check_translation.h"
#include "output_file.h"
#include "read_language_source.h"
#include "read_reference.h"
#include "report_reason.h"
#include "write_language_file.h"

namespace {

MessageSet reference_messages(const char* path, const Reference& reference) {
    if (reference.is_compiled) return compiled_messages(path, reference.compiled.messages);
    return source_messages(path, reference.tables, reference.locations);
}

// With the tables created: the reference's first, where there is one.
CompileOutcome read_check_and_write(const CompileRequest& request, Reference& reference,
                                    SourceWarnings& warnings, PrintedWarnings& findings,
                                    CompiledSource& compiled) {
    const char* source_path = request.source_path;
    const char* reference_path = request.reference_path;
    const ReportStreams& streams = request.streams;
    if (reference_path != nullptr && read_reference("VORAC", reference_path, request.code_page,
                                                    reference, streams) != ReferenceRead::read) {
        print_unchecked_summary(source_path, RefusedFile::reference, streams);
        return CompileOutcome::refused;
    }
    const SourceRead read = read_language_source(source_path, request.code_page, compiled.tables,
                                                 warnings, streams, &compiled.locations);
    compiled.read = read;
    bool checked = read == SourceRead::read && reference_path != nullptr;
    TranslationCounts counts;
    if (checked)
        counts =
            check_translation(source_messages(source_path, compiled.tables, compiled.locations),
                              reference_messages(reference_path, reference), findings);
    findings.print_hidden_count();
    CompileOutcome outcome = CompileOutcome::written;
    if (read != SourceRead::read || counts.errors != 0)
        outcome = CompileOutcome::refused;
    else if (write_language_file(request.output_path, compiled.tables, source_path, streams) !=
             FileWritten::written)
        outcome = CompileOutcome::unwritable;
    // Last, so that scripts find it at the end of every run that checks.
    if (checked)
        print_translation_summary(source_path, counts, streams);
    else if (reference_path != nullptr)
        print_unchecked_summary(source_path, RefusedFile::source, streams);
    return outcome;
}

}  // namespace

bool refused_as_the_reference(const CompileRequest& request) {
    const char* output_path = request.output_path;
    if (request.reference_path == nullptr || !same_file(output_path, request.reference_path))
        return false;
    std::fprintf(request.streams.out, "Can not open output file %s\n", output_path);
    report_reason(request.streams, "VORAC", output_path, "is the reference itself");
    return true;
}

CompileOutcome compile_language_source(const CompileRequest& request, SourceWarnings& warnings,
                                       PrintedWarnings& findings, CompiledSource& compiled) {
    const ReportStreams& streams = request.streams;
    if (refused_as_the_reference(request)) return CompileOutcome::unwritable;
    if (create_language_tables(compiled.tables, obtain_zeroed_block, streams) !=
        TablesCreated::created)
        return CompileOutcome::tables_not_obtained;
    Reference reference;
    if (request.reference_path != nullptr &&
        create_language_tables(reference.tables, obtain_zeroed_block, streams) !=
            TablesCreated::created)
        return CompileOutcome::tables_not_obtained;
    try {
        return read_check_and_write(request, reference, warnings, findings, compiled);
    } catch (const std::bad_alloc&) {
        // Only a compiled reference, as it is read, the lists of messages
        // that are checked and the few bytes of the output's path names are
        // obtained after the tables; without them nothing has been written.
        return CompileOutcome::out_of_memory;
    }
}
