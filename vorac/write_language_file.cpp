// The compiled language file: twelve blocks in a fixed order, each written
// straight from the table that holds it. Layout:
//
//   message count, message text bytes      2 + 2
//   message fixup array                    4 per message
//   message text block                     message text bytes
//   terminal remap count, entries          2 + 4 per entry
//   unattended remap count, entries        2 + 4 per entry
//   product count (256), product text bytes 2 + 2
//   product fixup array                    4 x 256
//   product text block                     product text bytes
//   ANSI entry count, ANSI byte count      2 + 2
//   ANSI map data                          ANSI byte count
#include "write_language_file.h"

#include <cstdio>
#include <cstring>

#include "little_endian.h"
#include "report_reason.h"
#include "standard_output.h"

namespace {

struct BlockWriter {
    OutputFile& file;
    const char* path;
    const ReportStreams& streams;
    long bytes_written = 0;
    FileWritten result = FileWritten::written;

    // Writes one block unless an earlier one failed; a failure is reported
    // here and sets the result.
    bool write(const std::uint8_t* data, std::size_t size, std::size_t count, const char* failure,
               FileWritten failed) {
        if (result != FileWritten::written) return false;
        if (file.write_items(data, size, count)) {
            bytes_written += static_cast<long>(size * count);
            return true;
        }
        std::fprintf(streams.out, "%s\n", failure);
        report_reason(streams, "VORAC", path, file.failure_reason());
        result = failed;
        return false;
    }

    bool write_word_pair(std::int16_t first, std::int16_t second, const char* failure) {
        std::uint8_t header[4];
        write16le(header, static_cast<std::uint16_t>(first));
        write16le(header + 2, static_cast<std::uint16_t>(second));
        return write(header, sizeof header, 1, failure, FileWritten::table_not_written);
    }

    bool write_remap_table(std::int16_t count, const std::uint8_t* entries,
                           const char* count_failure, const char* entries_failure) {
        std::uint8_t word[2];
        write16le(word, static_cast<std::uint16_t>(count));
        return write(word, sizeof word, 1, count_failure, FileWritten::table_not_written) &&
               write(entries, remap_entry_size, static_cast<std::size_t>(count), entries_failure,
                     FileWritten::table_not_written);
    }
};

// Shared by the three text blocks. The size line printed last tells them apart: after "Pointer
// Table Elements" it was the message text, after the unattended remap size the product text, and
// after the product table size the ANSI data.
constexpr const char* text_failure = "Unable to write characters to output file";

bool write_message_table(BlockWriter& out, const LanguageTables& tables) {
    if (!out.write_word_pair(tables.message_count, tables.message_text_bytes,
                             "Unable to language file header") ||
        !out.write(tables.message_pointers.get(), text_address_size,
                   static_cast<std::size_t>(tables.message_count),
                   "Unable to write fixup array to output file", FileWritten::table_not_written))
        return false;
    std::fprintf(out.streams.out, "Pointer Table Elements: %d\n", tables.message_count);
    return out.write(tables.message_text.get(), 1,
                     static_cast<std::size_t>(tables.message_text_bytes), text_failure,
                     FileWritten::text_not_written);
}

bool write_remap_tables(BlockWriter& out, const LanguageTables& tables) {
    if (!out.write_remap_table(tables.terminal_remap_count, tables.terminal_remaps.get(),
                               "Unable to write Terminal Accel Count",
                               "Unable to write terminal accel array to output file"))
        return false;
    std::fprintf(out.streams.out, "Terminal Mode Remap Table Size: %d\n",
                 tables.terminal_remap_count);
    if (!out.write_remap_table(tables.unattended_remap_count, tables.unattended_remaps.get(),
                               "Unable to Write Unattended Accel Count",
                               "Unable to write unattended accel array to output file"))
        return false;
    std::fprintf(out.streams.out, "Unattended Mode Remap Table Size: %d\n",
                 tables.unattended_remap_count);
    return true;
}

bool write_product_table(BlockWriter& out, const LanguageTables& tables) {
    if (!out.write_word_pair(tables.product_count, tables.product_text_bytes,
                             "Unable to write product code header") ||
        !out.write(tables.product_pointers.get(), text_address_size,
                   static_cast<std::size_t>(tables.product_count),
                   "Unable to write prdct fixup array to output file",
                   FileWritten::table_not_written) ||
        !out.write(tables.product_text.get(), 1,
                   static_cast<std::size_t>(tables.product_text_bytes), text_failure,
                   FileWritten::text_not_written))
        return false;
    std::fprintf(out.streams.out, "Product Code Table Size: %d\n", tables.product_count);
    return true;
}

bool write_ansi_table(BlockWriter& out, const LanguageTables& tables) {
    if (!out.write_word_pair(tables.ansi_entry_count, tables.ansi_byte_count,
                             "Unable to write ANSI map header") ||
        !out.write(tables.ansi_translations.get(), 1,
                   static_cast<std::size_t>(tables.ansi_byte_count), text_failure,
                   FileWritten::text_not_written))
        return false;
    std::fprintf(out.streams.out, "ANSI Translate Table Size: %d\n", tables.ansi_entry_count);
    return true;
}

}  // namespace

FileWritten write_language_tables(OutputFile& file, const LanguageTables& tables, const char* path,
                                  const ReportStreams& streams) {
    BlockWriter out{file, path, streams};
    if (!write_message_table(out, tables) || !write_remap_tables(out, tables) ||
        !write_product_table(out, tables) || !write_ansi_table(out, tables)) {
        file.abandon();
        return out.result;
    }
    std::fprintf(streams.out, "Size of complete table: %ld\n", out.bytes_written);
    // A report that cannot be written fails the run while the previous file
    // is still in place. A stream written straight through, such as
    // /dev/stdout, has taken its bytes already, and they come first.
    if (int error = file.replaces_a_file() ? flush_report(streams.out) : 0; error != 0) {
        file.abandon();
        report_reason(streams, "VORAC", "standard output", std::strerror(error));
        return FileWritten::report_not_written;
    }
    if (!file.commit()) {
        std::fprintf(streams.out, "Unable to properly close output file %s\n", path);
        report_reason(streams, "VORAC", path, file.failure_reason());
        return FileWritten::not_put_in_place;
    }
    return FileWritten::written;
}

FileWritten write_language_file(const char* path, const LanguageTables& tables,
                                const char* source_path, const ReportStreams& streams) {
    // Replacing the source would lose it; a link to it is no way around.
    if (same_file(path, source_path)) {
        std::fprintf(streams.out, "Can not open output file %s\n", path);
        report_reason(streams, "VORAC", path, "is the language source itself");
        return FileWritten::not_opened;
    }
    std::unique_ptr<OutputFile> file = open_output_file(path);
    if (!file) {
        std::fprintf(streams.out, "Can not open output file %s\n", path);
        report_reason(streams, "VORAC", path, open_failure_reason());
        return FileWritten::not_opened;
    }
    return write_language_tables(*file, tables, path, streams);
}
