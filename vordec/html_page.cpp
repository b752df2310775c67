/*
 * Builds one self-contained HTML page that shows the contents of a compiled language file, with
 * its messages beside those of a reference when one is given. write_html_page first has
 * message_views draw the screens of the messages and gather the findings, one view per message
 * number. The navigation, the findings and the message sections then read the same views, so their
 * links agree with the ids written. Screens of product texts and ANSI translations are drawn while
 * their sections are written. The sections append to one string in page order, and text from the
 * input is escaped on its way into it.
 */
#include "html_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "code_pages.h"
#include "escaped_text.h"
#include "key_names.h"
#include "screen.h"
#include "sha256.h"

namespace {

// Screens are 80 columns of 12-pixel DejaVu Sans Mono, about 580 pixels, so
// that a translation's and its reference's stand side by side in a window
// of 1280. Blank cells that end a row in a colour of their own are empty
// boxes one to 64 columns wide (p1 to p64), which a reader's copy of the
// text leaves out as it leaves out the blanks. A mark takes no column: it is
// a bar drawn across the border of the cells it stands between.
constexpr std::string_view style_sheet =
    "body{margin:0 auto;max-width:1240px;padding:0 16px 32px;font:15px/1.4 sans-serif;"
    "color:#1a1a1a;background:#fff}"
    "h1{font-size:1.5em}h2{font-size:1.25em;margin-top:2em}h3{font-size:1em;margin:1.5em 0 .3em}"
    "a{color:#0645ad}code{font-family:\"DejaVu Sans Mono\",monospace}"
    "nav p{line-height:1.8}nav a{margin-right:.4em}"
    ".status{font-weight:normal;margin-left:.6em;padding:0 .4em;border:1px solid #666;"
    "border-radius:3px}"
    ".pair{display:flex;flex-wrap:wrap;gap:8px 24px}.pair p{margin:0 0 .2em;font-size:.9em}"
    ".screen{font:12px/15px \"DejaVu Sans Mono\",monospace;width:80ch;min-height:15px;"
    "margin:0;padding:4px;background:#000;color:#AAAAAA;white-space:pre;overflow:hidden;"
    "direction:ltr;unicode-bidi:bidi-override}"
    ".f0{color:#000000}.f1{color:#AA0000}.f2{color:#00AA00}.f3{color:#AA5500}"
    ".f4{color:#0000AA}.f5{color:#AA00AA}.f6{color:#00AAAA}.f7{color:#AAAAAA}"
    ".f8{color:#555555}.f9{color:#FF5555}.f10{color:#55FF55}.f11{color:#FFFF55}"
    ".f12{color:#5555FF}.f13{color:#FF55FF}.f14{color:#55FFFF}.f15{color:#FFFFFF}"
    ".b1{background:#AA0000}.b2{background:#00AA00}.b3{background:#AA5500}"
    ".b4{background:#0000AA}.b5{background:#AA00AA}.b6{background:#00AAAA}"
    ".b7{background:#AAAAAA}"
    ".u{text-decoration:underline}"
    ".k{animation:blink 1.06s step-end infinite}@keyframes blink{50%{color:transparent}}"
    "@media (prefers-reduced-motion:reduce){.k{animation:none}}"
    ".cv{outline:1px dotted #FFFF55;outline-offset:-1px}"
    ".p1,.p2,.p4,.p8,.p16,.p32,.p64{display:inline-block;height:15px;vertical-align:top}"
    ".p1{width:1ch}.p2{width:2ch}.p4{width:4ch}.p8{width:8ch}.p16{width:16ch}"
    ".p32{width:32ch}.p64{width:64ch}"
    ".m{display:inline-block;position:relative;width:0;height:15px;vertical-align:top}"
    ".m::before{content:\"\";position:absolute;left:-2px;top:0;width:4px;height:15px}"
    ".bell::before{background:#55FFFF}.seq::before{background:#FF55FF}"
    ".broken::before{background:#FF5555;top:-2px;height:19px}"
    ".legend .m{margin:0 .5em}.legend .screen{display:inline-block;width:auto;min-height:0;"
    "padding:0 .6em;vertical-align:middle}"
    "table{border-collapse:collapse;margin:.5em 0}th,td{border:1px solid #999;"
    "padding:.2em .6em;text-align:left}";

// Quotes are escaped as well because the result also goes into double-quoted title and aria-label
// attributes. A tab or line feed counts as a control character here, so line breaks between screen
// rows must be added outside this function.
void append_escaped_character(std::string& html, char32_t character) {
    switch (character) {
    case U'&': html += "&amp;"; break;
    case U'<': html += "&lt;"; break;
    case U'>': html += "&gt;"; break;
    case U'"': html += "&quot;"; break;
    case U'\'': html += "&#39;"; break;
    default:
        // Control characters have no place in a page's text.
        append_utf8(
            html, character < 32 || (character >= 127 && character < 160) ? U'\uFFFD' : character);
        break;
    }
}

// Any text, such as a file name, for the page: bytes that are not UTF-8 as
// the replacement character.
std::string escaped(std::string_view text) {
    std::string html;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t character = 0;
        int length = decode_utf8(bytes + at, text.size() - at, character);
        // One byte is consumed when nothing can be decoded, so the loop still advances and each
        // such byte gives one replacement character.
        if (length <= 0) {
            character = U'\uFFFD';
            length = 1;
        }
        append_escaped_character(html, character);
        at += static_cast<std::size_t>(length);
    }
    return html;
}

// What the look of a run of cells depends on.
struct CellLook {
    // Grey 7 on black 0 is what the .screen rule sets, so a cell with these defaults needs no
    // class. The two must change together.
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool underline = false;
    bool blink = false;
    // An index into the screen's conversions, or no_conversion for a cell outside them.
    std::size_t conversion = no_conversion;

    // The conversion index takes part in the comparison, so two conversions side by side in the
    // same colours still get a span and a title each.
    bool operator==(const CellLook&) const = default;
};

// Takes the colours as shown, not as the style stores them, so different styles that come out
// alike share one run.
CellLook look_of(const ScreenCell& cell) {
    return CellLook{shown_foreground(cell.style), shown_background(cell.style),
                    cell.style.underline, cell.style.blink, cell.conversion};
}

// An empty result means the default look, which open_run and close_run take as no span at all.
// Foreground 9 on background 4 with underline gives "f9 b4 u".
std::string classes_of(const CellLook& look) {
    std::string classes;
    auto add = [&classes](const std::string& name) {
        if (!classes.empty()) classes += ' ';
        classes += name;
    };
    if (look.foreground != 7) add("f" + std::to_string(look.foreground));
    if (look.background != 0) add("b" + std::to_string(look.background));
    if (look.underline) add("u");
    if (look.blink) add("k");
    if (look.conversion != no_conversion) add("cv");
    return classes;
}

const char* mark_class(MarkKind kind) {
    switch (kind) {
    case MarkKind::bell: return "m bell";
    case MarkKind::sequence: return "m seq";
    case MarkKind::broken_sequence: return "m broken";
    }
    // Reached only by a value that no case names; the plain class takes no width and has no bar
    // colour.
    return "m";
}

// The span holds no text, so a mark adds nothing to text copied from the screen; its name is given
// by the label and the title.
void write_mark(std::string& html, const ScreenMark& mark) {
    std::string name = escaped(mark.name);
    html += "<span class=\"" + std::string(mark_class(mark.kind)) +
            "\" role=\"img\" aria-label=\"" + name + "\" title=\"" + name + "\"></span>";
}

// A run of blanks that ends a row in a colour, as empty boxes.
void write_padding(std::string& html, const CellLook& look, std::size_t columns) {
    // Starts with a blank because it follows the width class inside the same attribute. Only the
    // background is used.
    std::string colour = look.background != 0 ? " b" + std::to_string(look.background) : "";
    // Takes the widest box as often as it fits, then each smaller power of two at most once: 77
    // columns become p64, p8, p4 and p1. The width of 1 brings the columns left to zero.
    for (std::size_t width = 64; width > 0; width /= 2) {
        for (; columns >= width; columns -= width)
            html += "<span class=\"p" + std::to_string(width) + colour + "\"></span>";
    }
}

// Writes the rows of one screen with the marks between their cells. The marks must be sorted
// before the first row, and rows must be written in ascending order, because next_mark only moves
// forward.
struct RowWriter {
    const Screen& screen;
    std::string& html;
    std::vector<ScreenMark> marks;  // by place, those of one place in the text's order
    std::size_t next_mark = 0;

    // Includes marks at the column itself, which so come before its cell. A mark still pending
    // from an earlier row would stop this loop and hold back those after it, so each row has to be
    // emptied before the next one starts.
    void write_marks_before(std::size_t row, std::size_t column) {
        while (next_mark < marks.size() && marks[next_mark].row == row &&
               marks[next_mark].column <= column)
            write_mark(html, marks[next_mark++]);
    }

    void open_run(const CellLook& look) {
        std::string classes = classes_of(look);
        // The default look opens no span. close_run makes the same test, so it must be given the
        // same look for the tags to balance.
        if (classes.empty()) return;
        html += "<span class=\"" + classes + "\"";
        if (look.conversion != no_conversion)
            html += " title=\"" + escaped(screen.conversions[look.conversion].title) + "\"";
        html += ">";
    }

    void close_run(const CellLook& look) {
        if (!classes_of(look).empty()) html += "</span>";
    }

    // The cells up to the last that is not a blank; after them, blanks in a
    // colour of their own as boxes that give no text.
    void write_row(std::size_t row) {
        // The row is cut in three: text up to the last character that is not a blank, then blanks
        // up to the last one with a background, then plain blanks, which are dropped. With "ab",
        // three blanks on blue and 75 plain ones, text_end is 2 and padding_end is 5, and the
        // padding is written as p2 and p1.
        const std::vector<ScreenCell>& cells = screen.rows[row];
        std::size_t text_end = cells.size();
        while (text_end > 0 && cells[text_end - 1].character == U' ') --text_end;
        std::size_t at = 0;
        while (at < text_end) {
            CellLook look = look_of(cells[at]);
            // Marks at the first cell go before the span opens, so they stay out of its blinking
            // and its title. The call inside the loop then finds only marks at later cells of the
            // run.
            write_marks_before(row, at);
            open_run(look);
            // The first cell has the look of the run by definition, so the test comes after it,
            // and the outer loop moves on by at least one cell.
            do {
                write_marks_before(row, at);
                append_escaped_character(html, cells[at].character);
                ++at;
            } while (at < text_end && look_of(cells[at]) == look);
            close_run(look);
        }
        std::size_t padding_end = cells.size();
        while (padding_end > text_end && look_of(cells[padding_end - 1]).background == 0)
            --padding_end;
        // Runs are split by background alone. An uncoloured gap between two coloured runs is still
        // written, as boxes without a colour class, to keep the later run in its column.
        while (at < padding_end) {
            CellLook look = look_of(cells[at]);
            std::size_t start = at;
            while (at < padding_end && look_of(cells[at]).background == look.background) ++at;
            // Only marks up to the start of the run go before its boxes; one further in waits for
            // the next run or the end of the row.
            write_marks_before(row, start);
            write_padding(html, look, at - start);
        }
    }
};

// The screen as a <pre> whose text is the rows apart by line feeds. The
// marks of rows that show nothing after the last row that does stand at its
// end.
void write_screen(std::string& html, const Screen& screen, const std::string& id) {
    std::size_t shown_rows = screen_rows_text(screen).size();
    // The parser drops a line feed right after <pre>, so an empty first row
    // needs one before it.
    html += "<pre class=\"screen\" id=\"" + id + "\">\n";
    // The writer gets its own copy of the marks, so the sort below leaves the const screen as it
    // is.
    RowWriter writer{screen, html, screen.marks};
    // The sort must be stable: marks at the same row and column keep the order in which the text
    // gave them.
    std::stable_sort(writer.marks.begin(), writer.marks.end(),
                     [](const ScreenMark& left, const ScreenMark& right) {
                         return left.row != right.row ? left.row < right.row
                                                      : left.column < right.column;
                     });
    for (std::size_t row = 0; row < shown_rows; ++row) {
        if (row > 0) html += '\n';
        writer.write_row(row);
        // Empties the row of marks that stand after its last written cell, up to and including the
        // column past the right edge.
        writer.write_marks_before(row, screen_columns);
    }
    // With no rows shown, the loop above writes nothing and all the marks come out here.
    while (writer.next_mark < writer.marks.size())
        write_mark(html, writer.marks[writer.next_mark++]);
    html += "</pre>\n";
}

// Numbers count from zero. Links and screens both take their ids from these two functions, which
// keeps them matched.
std::string message_id(std::size_t number) { return "message-" + std::to_string(number); }
std::string reference_id(std::size_t number) { return "reference-" + std::to_string(number); }

struct PageFinding {
    std::size_t message = 0;
    std::string text;
};

// What is told of one message.
struct MessageView {
    MessageStatus status = MessageStatus::translated;
    // Whether the reference has a message of this number; reference_screen is drawn only then.
    bool has_reference = false;
    // Stays empty for a missing message, and write_message then leaves it out.
    Screen screen;
    Screen reference_screen;
    std::vector<std::string> findings;
};

// Without a reference each view has the status translated, so this holds for all of them.
bool in_translation(const MessageView& view) { return view.status != MessageStatus::missing; }

// A missing message has no screen of its own, so links go to the reference's screen, which exists
// because only the reference reaches that number. With 10 messages against 12, numbers 10 and 11
// link to reference-10 and reference-11.
std::string target_of(std::size_t number, const MessageView& view) {
    return in_translation(view) ? message_id(number) : reference_id(number);
}

// The file and the code page must be set; the reference may be null.
std::vector<MessageView> message_views(const HtmlPageInput& input) {
    const CompiledFile& file = *input.file;
    std::size_t count = file.messages.size();
    std::vector<MessageStatus> statuses;
    if (input.reference != nullptr) {
        statuses = message_statuses(file.messages, *input.reference);
        // The longer of the two lists sets the number of views, so messages that only the
        // reference has get one too.
        count = statuses.size();
    }
    std::vector<MessageView> views(count);
    for (std::size_t i = 0; i < count; ++i) {
        MessageView& view = views[i];
        // Without a reference the status only fills the field; write_message and write_html_page
        // show no statuses then.
        view.status = input.reference != nullptr ? statuses[i] : MessageStatus::translated;
        view.has_reference = input.reference != nullptr && i < input.reference->size();
        if (view.has_reference)
            view.reference_screen = draw_screen((*input.reference)[i], *input.code_page,
                                                TextConversions::printf_format);
        // There is no text to draw or check, and i is past the end of the file's messages. The
        // reference screen is drawn by now, so the page can still show it.
        if (!in_translation(view)) {
            view.findings.emplace_back("missing: the translation ends before it");
            continue;
        }
        view.screen =
            draw_screen(file.messages[i], *input.code_page, TextConversions::printf_format);
        for (const ScreenFinding& finding :
             screen_findings(view.screen, view.has_reference ? &view.reference_screen : nullptr))
            view.findings.push_back(finding.text);
        if (view.status == MessageStatus::not_in_reference)
            view.findings.emplace_back("not in the reference: the reference ends before it");
        if (view.status == MessageStatus::as_in_reference)
            view.findings.emplace_back("as in the reference: not translated");
    }
    // These come after the findings made above for the same message. One whose number has no view
    // is dropped.
    for (const TranslationFinding& finding : input.translation_findings)
        if (finding.message < views.size()) views[finding.message].findings.push_back(finding.text);
    return views;
}

// Plain text, not HTML: callers must escape it, as the names may hold any character.
std::string page_title(const HtmlPageInput& input) {
    if (input.reference == nullptr) return input.file_name;
    return input.file_name + " against " + input.reference_name;
}

void write_head(std::string& html, const HtmlPageInput& input) {
    // The browser applies the style element only if its content has this hash. The element must
    // therefore hold exactly these bytes, without even a line feed around them. The hash does not
    // admit style attributes, so colours and widths have to come from classes.
    std::array<std::uint8_t, 32> digest = sha256(style_sheet);
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'sha256-" +
        base64(digest.data(), digest.size()) + "'; base-uri 'none'; form-action 'none'\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>" + escaped(page_title(input)) + " \u2013 Quorvane language file</title>\n";
    html += "<style>" + std::string(style_sheet) + "</style>\n</head>\n";
}

// Returns finished HTML with a code element in it, so it must not be escaped again; the only
// variable part is a number.
std::string code_page_sentence(const HtmlPageInput& input) {
    std::string number = std::to_string(code_page_number(*input.code_page));
    if (input.code_page_given) return "Bytes above 127 are shown as code page " + number + ".";
    return "Bytes above 127 are shown as code page " + number +
           ", the DOS default: give <code>--code-page=N</code> for the page the texts are in.";
}

// The samples are written out by hand with the classes that mark_class and classes_of give. A
// class renamed there or in the style sheet has to be renamed here too.
void write_legend(std::string& html) {
    html +=
        "<p class=\"legend\">Each screen is 80 columns, light grey on black, as Quorvane's "
        "screen shows the text. Marks stand where the text does something the screen does not "
        "show: <span class=\"screen\"><span class=\"m bell\" role=\"img\" aria-label=\"bell\" "
        "title=\"bell\"></span></span>a bell, <span class=\"screen\"><span class=\"m seq\" "
        "role=\"img\" aria-label=\"sequence\" title=\"sequence\"></span></span>another ANSI "
        "sequence (its title says what it does), <span class=\"screen\"><span class=\"m broken\" "
        "role=\"img\" aria-label=\"broken escape sequence\" title=\"broken escape "
        "sequence\"></span></span>a broken escape sequence; <span class=\"screen\"><span "
        "class=\"cv\" title=\"argument 1: a string\">%s</span></span> is a printf conversion, "
        "its title names its argument.</p>\n";
}

void write_navigation(std::string& html, const std::vector<MessageView>& views) {
    html += "<nav aria-label=\"Messages\"><p>Messages: ";
    for (std::size_t i = 0; i < views.size(); ++i)
        html += "<a href=\"#" + target_of(i, views[i]) + "\">" + std::to_string(i) + "</a>";
    html += "</p></nav>\n";
}

void write_findings(std::string& html, const std::vector<MessageView>& views) {
    html += "<section aria-labelledby=\"findings\"><h2 id=\"findings\">Findings</h2>\n";
    // The items are gathered first, so that an empty result can become a sentence instead of an
    // empty list.
    std::string items;
    for (std::size_t i = 0; i < views.size(); ++i) {
        for (const std::string& finding : views[i].findings)
            items += "<li><a href=\"#" + target_of(i, views[i]) + "\">Message " +
                     std::to_string(i) + "</a>: " + escaped(finding) + "</li>\n";
    }
    html += items.empty() ? "<p>None.</p>\n" : "<ul>\n" + items + "</ul>\n";
    html += "</section>\n";
}

void write_status_counts(std::string& html, const std::vector<MessageView>& views) {
    // One place per status, indexed by the enumerator's value. A status with a value of 4 or more
    // would make at() throw.
    std::array<std::size_t, 4> counts{};
    for (const MessageView& view : views) ++counts.at(static_cast<std::size_t>(view.status));
    html += "<p>";
    for (MessageStatus status : {MessageStatus::translated, MessageStatus::as_in_reference,
                                 MessageStatus::missing, MessageStatus::not_in_reference}) {
        // The comma is left out before translated because it is first in the list above; another
        // order needs another test here.
        if (status != MessageStatus::translated) html += ", ";
        html += std::to_string(counts.at(static_cast<std::size_t>(status))) + " " +
                message_status_name(status);
    }
    html += ".</p>\n";
}

void write_message(std::string& html, std::size_t number, const MessageView& view,
                   const HtmlPageInput& input) {
    std::string name = "Message " + std::to_string(number);
    html += "<h3>" + name;
    if (input.reference != nullptr)
        html +=
            "<span class=\"status\">" + std::string(message_status_name(view.status)) + "</span>";
    html += "</h3>\n";
    if (!view.findings.empty()) {
        html += "<ul>\n";
        for (const std::string& finding : view.findings)
            html += "<li>" + escaped(finding) + "</li>\n";
        html += "</ul>\n";
    }
    // With no reference there is nothing to set beside the screen, so neither the pair box nor the
    // file name is written.
    if (input.reference == nullptr) {
        write_screen(html, view.screen, message_id(number));
        return;
    }
    html += "<div class=\"pair\">";
    // At least one side is always written: a message that is missing here has a reference.
    if (in_translation(view)) {
        html += "<div><p>" + escaped(input.file_name) + "</p>\n";
        write_screen(html, view.screen, message_id(number));
        html += "</div>";
    }
    if (view.has_reference) {
        html += "<div><p>" + escaped(input.reference_name) + "</p>\n";
        write_screen(html, view.reference_screen, reference_id(number));
        html += "</div>";
    }
    html += "</div>\n";
}

void write_products(std::string& html, const HtmlPageInput& input) {
    const CompiledFile& file = *input.file;
    html += "<section aria-labelledby=\"products\"><h2 id=\"products\">Product texts</h2>\n";
    if (file.product_texts.empty()) {
        html += "<p>None: every code has an empty text.</p>\n</section>\n";
        return;
    }
    html += "<p>Codes that have no text of their own show the default.</p>\n";
    html += "<h3>Default (code -1)</h3>\n";
    // Text 0 is the default, so the list of texts must not be empty here; the return above sees to
    // that.
    write_screen(html,
                 draw_screen(file.product_texts[0].bytes, *input.code_page, TextConversions::plain),
                 "product-default");
    for (std::size_t code = 0; code < product_code_count; ++code) {
        std::size_t text = file.product_text_of.at(code);
        // Codes that use the default or have no text are passed over, so only texts of their own
        // get a screen.
        if (text == 0 || text == no_product_text) continue;
        html += "<h3>Code " + std::to_string(code) + "</h3>\n";
        write_screen(html,
                     draw_screen(file.products[code], *input.code_page, TextConversions::plain),
                     "product-" + std::to_string(code));
    }
    html += "</section>\n";
}

std::string key_cell(std::uint16_t code) {
    // Four hexadecimal digits and the terminating zero, enough for any 16-bit code: 13 gives
    // "000D".
    std::array<char, 5> hex{};
    std::snprintf(hex.data(), hex.size(), "%04X", static_cast<unsigned>(code));
    std::string name = key_name(code);
    // A code without a name is shown as its number alone.
    return "<td><code>" + std::string(hex.data()) + "</code>" +
           (name.empty() ? "" : " " + escaped(name)) + "</td>";
}

void write_remaps(std::string& html, const char* id, const char* heading,
                  const std::vector<CompiledRemap>& remaps) {
    // The id and the heading go in unescaped, so they must be plain literals, and the id must be
    // unique on the page.
    html += "<section aria-labelledby=\"" + std::string(id) + "\"><h2 id=\"" + id + "\">" +
            heading + "</h2>\n";
    if (remaps.empty()) {
        html += "<p>None.</p>\n</section>\n";
        return;
    }
    html +=
        "<table>\n<thead><tr><th scope=\"col\">New key</th><th scope=\"col\">Key it "
        "replaces</th></tr></thead>\n<tbody>\n";
    // The order of the pair carries the meaning: first is the new key, second the key it replaces.
    for (const CompiledRemap& remap : remaps)
        html += "<tr>" + key_cell(remap.first) + key_cell(remap.second) + "</tr>\n";
    html += "</tbody>\n</table>\n</section>\n";
}

// What the screen makes of a translation: the names of its marks, and the
// text it shows.
std::string translation_effect(const std::string& translation, const CodePage& page) {
    // The text ends at its first zero byte. Without one, find gives npos and substr takes the
    // whole translation.
    Screen screen =
        draw_screen(translation.substr(0, translation.find('\0')), page, TextConversions::plain);
    std::string effect;
    for (const ScreenMark& mark : screen.marks) {
        if (!effect.empty()) effect += ", ";
        effect += mark.name;
    }
    std::string text;
    // Rows are joined by a blank, and none is put in front while the text is still empty.
    for (const std::string& row : screen_rows_text(screen)) {
        if (!text.empty()) text += ' ';
        text += row;
    }
    // A mark named bell and one row "ab" give: bell, shows “ab”. A translation with neither marks
    // nor text gives an empty cell. The result is plain text that the caller escapes.
    if (!text.empty())
        effect += (effect.empty() ? "shows \u201C" : ", shows \u201C") + text + "\u201D";
    return effect;
}

void write_ansi_translations(std::string& html, const HtmlPageInput& input) {
    const CompiledFile& file = *input.file;
    html += "<section aria-labelledby=\"ansi\"><h2 id=\"ansi\">ANSI translations</h2>\n";
    if (file.ansi_entries.empty()) {
        html += "<p>None.</p>\n</section>\n";
        return;
    }
    html +=
        "<table>\n<thead><tr><th scope=\"col\">Key</th><th scope=\"col\">Text</th>"
        "<th scope=\"col\">On the screen</th></tr></thead>\n<tbody>\n";
    for (const CompiledAnsiEntry& entry : file.ansi_entries) {
        // The order of the steps matters: escaped_text works on single code page bytes, so it runs
        // before the change to UTF-8, and the HTML escaping comes last. The bytes 1B 5B 41 appear
        // as \x1b[A.
        std::string text = utf8_from_code_page(
            *input.code_page, escaped_text(entry.translation, TextKind::ansi, Escaping::readable));
        html += "<tr>" + key_cell(entry.key) + "<td><code>" + escaped(text) + "</code></td><td>" +
                escaped(translation_effect(entry.translation, *input.code_page)) + "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n</section>\n";
}

}  // namespace

// Compares by position and exact bytes, so a message inserted in one list shifts the comparison of
// those after it. Messages a, b, c against a, x give as_in_reference, translated and
// not_in_reference.
std::vector<MessageStatus> message_statuses(const std::vector<std::string>& messages,
                                            const std::vector<std::string>& reference) {
    std::size_t count = std::max(messages.size(), reference.size());
    std::vector<MessageStatus> statuses(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The two range tests must come before the comparison, which indexes both lists. They
        // cannot both be true, as i is below the longer size.
        if (i >= messages.size())
            statuses[i] = MessageStatus::missing;
        else if (i >= reference.size())
            statuses[i] = MessageStatus::not_in_reference;
        else if (messages[i] == reference[i])
            statuses[i] = MessageStatus::as_in_reference;
        else
            statuses[i] = MessageStatus::translated;
    }
    return statuses;
}

// The names go into the page unescaped, so they must stay free of markup characters.
const char* message_status_name(MessageStatus status) {
    switch (status) {
    case MessageStatus::translated: return "translated";
    case MessageStatus::as_in_reference: return "as in the reference";
    case MessageStatus::missing: return "missing";
    case MessageStatus::not_in_reference: return "not in the reference";
    }
    return "";
}

// Appends to the page and does not clear it, so the caller passes an empty string for a page on
// its own.
void write_html_page(const HtmlPageInput& input, std::string& page) {
    // The views come first because the navigation and the findings stand before the messages they
    // are drawn from.
    std::vector<MessageView> views = message_views(input);
    write_head(page, input);
    page += "<body>\n<header>\n<h1>" + escaped(page_title(input)) + "</h1>\n<p>";
    // Counts the messages of the file itself, not the views, so missing ones are left out of the
    // number.
    page += std::to_string(input.file->messages.size()) + " messages. " + code_page_sentence(input);
    page += "</p>\n";
    write_legend(page);
    page += "</header>\n";
    write_navigation(page, views);
    page += "<main>\n";
    write_findings(page, views);
    page += "<section aria-labelledby=\"messages\"><h2 id=\"messages\">Messages</h2>\n";
    if (input.reference != nullptr) write_status_counts(page, views);
    for (std::size_t i = 0; i < views.size(); ++i) write_message(page, i, views[i], input);
    page += "</section>\n";
    write_products(page, input);
    write_remaps(page, "terminal-remaps", "Terminal mode remaps", input.file->terminal_remaps);
    write_remaps(page, "unattended-remaps", "Unattended mode remaps",
                 input.file->unattended_remaps);
    write_ansi_translations(page, input);
    page += "</main>\n</body>\n</html>\n";
}
