/*
 * Formats a check report for people or for tools: one "SCRIPT:LINE: severity: message" line per
 * problem, or a single JSON object holding the counts and the problems. Each message is turned
 * from code page 437 bytes into UTF-8.
 */
#include "platform/cp437.h"
#include "tools/installset/check.h"

namespace installset {

namespace {

void AppendUtf8(std::string* out, char32_t c) {
    // Writes one to three bytes by range; for example, 0xE9 becomes C3 A9.
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

const char* SeverityName(Severity severity) {
    return severity == Severity::error ? "error" : "warning";
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

// Printable ASCII stays as it is; control bytes and bytes from 0x80 up are
// the characters code page 437 shows for them.
std::string Utf8FromCp437(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // 0x7F lies outside this range and goes through the table, like the control bytes.
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            AppendUtf8(&out, platform::cp437::to_unicode(byte));
        }
    }
    return out;
}

void WriteCompilerForm(const CheckReport& report, std::ostream& out) {
    const std::string script = report.script;
    for (const Problem& problem : report.problems) {
        out << script << ':';
        if (problem.line != 0) {
            out << problem.line << ':';
        }
        out << ' ' << SeverityName(problem.severity) << ": " << Utf8FromCp437(problem.message)
            << '\n';
    }
}

void WriteJson(const CheckReport& report, std::ostream& out) {
    out << "{\"script\":" << JsonString(report.script)
        << ",\"errors\":" << report.Count(Severity::error)
        << ",\"warnings\":" << report.Count(Severity::warning) << ",\"problems\":[";
    // Empty before the first problem and a comma after it, which gives a list with no trailing
    // comma.
    const char* separator = "";
    for (const Problem& problem : report.problems) {
        out << separator << "{\"line\":";
        // A line of 0 is written as JSON null.
        if (problem.line != 0) {
            out << problem.line;
        } else {
            out << "null";
        }
        out << ",\"severity\":\"" << SeverityName(problem.severity)
            << "\",\"message\":" << JsonString(Utf8FromCp437(problem.message)) << '}';
        separator = ",";
    }
    out << "]}\n";
}

} // namespace installset
