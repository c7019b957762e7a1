/*
 * Builds an install set: reads a product folder and an INSTALL.SET template, replaces the
 * template's DIRECTORY and FILENAME lines with lines for the product, and writes the script, tag
 * files and copied files under OUT. MakeInstallSet runs its steps in a fixed order: the
 * OUT-inside-source check, the product read, the template check through the script tracer, the
 * optional spread over disks, the installer limits, the OUT emptiness check, and only then
 * WriteMedia. A Template carries what these steps share: the split lines, the line numbers to
 * replace or rewrite, the tag and the upper-case SOURCEDIR parts. Disk sizing uses a script with
 * every disk number written as 99, the highest the code accepts.
 */
#include "tools/installset/make.h"

#include "install/script/install_script.h"
#include "tools/installset/dos_name.h"
#include "tools/installset/layout.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace installset {

namespace {

// The highest disk the installer can find.
constexpr int highest_disk = 99;
// This is 4 GiB less one byte, the largest size the check below lets through.
constexpr uint64_t size_max = 0xFFFFFFFF;

// The template's lines, split as the installer's line reader splits them:
// a carriage return ends a line, line feeds are dropped. A template without
// carriage returns has its line feeds taken as line ends.
std::string DosText(const std::string& text) {
    if (text.find('\r') != std::string::npos) {
        return text;
    }
    std::string dos;
    for (char c : text) {
        // Each line feed gets a carriage return before it, so "A\nB\n" becomes "A\r\nB\r\n".
        if (c == '\n') {
            dos += '\r';
        }
        dos += c;
    }
    return dos;
}

std::vector<std::string> SplitLines(const std::string& dos) {
    // Starts with one open line, so empty text yields a single empty line and text without a final
    // CR keeps its last line.
    std::vector<std::string> lines(1);
    for (char c : dos) {
        // "A\r\nB\r\n" reads as "A", "B" and "", and the trailing "" is dropped below.
        if (c == '\r') {
            lines.emplace_back();
        } else if (c != '\n') {
            lines.back() += c;
        }
    }
    // The empty read after the last line end is no line of the template.
    if (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

struct Template {
    std::vector<std::string> lines;
    std::set<unsigned long> replaced; // DIRECTORY and FILENAME lines
    // Zero when nothing is replaced; line numbers start at 1, so zero then matches no line.
    unsigned long first_replaced = 0;
    unsigned long tag_line = 0; // the DISKIDENTIFY that counts
    std::string tag;
    std::vector<std::string> source_parts;
};

bool ReadTemplate(const MakeOptions& options, Template* read, std::ostream& errors) {
    std::string dos = DosText(options.template_text);
    read->lines = SplitLines(dos);
    // The tracer reads the CR LF text straight from memory; dos stays alive until fclose.
    std::FILE* stream = fmemopen(dos.data(), dos.size(), "rb");
    if (stream == nullptr) {
        errors << options.template_name << ": cannot be read\n";
        return false;
    }
    auto trace = std::make_unique<ScriptTrace>();
    TraceInstallScriptFrom(stream, trace.get());
    std::fclose(stream);
    for (const ScriptRefusal& refusal : trace->refusals) {
        std::string message = refusal.message;
        // Leading and trailing line feeds are cut so that each refusal fits the one-line
        // "NAME:LINE: error:" form.
        message.erase(0, message.find_first_not_of('\n'));
        while (!message.empty() && message.back() == '\n') {
            message.pop_back();
        }
        errors << options.template_name << ':' << refusal.line << ": error: " << message << '\n';
    }
    // All refusals are printed before giving up, not only the first.
    if (!trace->refusals.empty()) {
        return false;
    }
    const InstallSettings& s = install_settings;
    // The first file_count and directory_count entries of the traced line tables are the lines the
    // generated block replaces.
    for (uint32_t i = 0; i < s.file_count; ++i) {
        read->replaced.insert(trace->file_line[i]);
    }
    for (uint32_t i = 0; i < s.directory_count; ++i) {
        read->replaced.insert(trace->directory_line[i]);
    }
    read->first_replaced = read->replaced.empty() ? 0 : *read->replaced.begin();
    read->tag_line = trace->disk_identify_line;
    // The tag option wins, then the template's DISKIDENTIFY, then "DISK".
    read->tag = !options.tag.empty()         ? options.tag
                : s.disk_identify[0] != '\0' ? s.disk_identify
                                             : "DISK";
    if (s.source_dir == nullptr) {
        errors << options.template_name << ": error: no SOURCEDIR line\n";
        return false;
    }
    // Empty parts, as from a leading backslash, are skipped; each other part must be 8.3 and is
    // kept upper case to match the names ReadFolder produces.
    for (const std::string& part : PathParts(s.source_dir)) {
        if (!part.empty()) {
            if (!IsShortName(part)) {
                errors << options.template_name << ':' << trace->source_dir_line
                       << ": error: SOURCEDIR '" << s.source_dir << "': '" << part
                       << "' is not an 8.3 name\n";
                return false;
            }
            read->source_parts.push_back(UpperCase(part));
        }
    }
    return true;
}

// tag_line is true only when the template has no counted DISKIDENTIFY line of its own. A non-zero
// forced_disk replaces every file's disk number, so 99 writes "FILENAME 99" and sizes the script
// at its widest.
std::string GeneratedLines(const Template& read, const ProductLayout& layout, bool tag_line,
                           int forced_disk) {
    // CR LF line ends match the lines kept from the template.
    std::string block = "# The product's folders and files, written by installset-make.\r\n";
    if (tag_line) {
        block += "DISKIDENTIFY \"" + read.tag + "\"\r\n";
    }
    for (const std::string& directory : layout.directories) {
        block += "DIRECTORY \"" + directory + "\"\r\n";
    }
    for (const ProductFile& file : layout.files) {
        block += "FILENAME " + std::to_string(forced_disk != 0 ? forced_disk : file.disk) + " \"" +
                 file.name + "\" " + std::to_string(file.size) + "\r\n";
    }
    return block;
}

// The whole script: the template's lines, the generated ones in place of the
// first line they replace (at the end when none does).
std::string ScriptText(const Template& read, const ProductLayout& layout, int forced_disk) {
    const bool replace_tag = read.tag_line != 0;
    std::string text;
    bool written = false;
    // Line numbers are 1-based, as the tracer reports them, so line n is lines[n-1].
    for (unsigned long number = 1; number <= read.lines.size(); ++number) {
        if (number == read.first_replaced) {
            text += GeneratedLines(read, layout, !replace_tag, forced_disk);
            written = true;
        }
        // The block goes in at the first replaced line, and every replaced line is dropped, so
        // later replaced lines vanish without a second block.
        if (read.replaced.count(number) != 0) {
            continue;
        }
        // The counted DISKIDENTIFY line is rewritten in place so that it carries the chosen tag.
        if (number == read.tag_line) {
            text += "DISKIDENTIFY \"" + read.tag + "\"\r\n";
        } else {
            text += read.lines[number - 1] + "\r\n";
        }
    }
    // With no replaced lines, first_replaced is 0 and never matched, so the block goes at the end.
    if (!written) {
        text += GeneratedLines(read, layout, !replace_tag, forced_disk);
    }
    return text;
}

bool CheckLimits(const Template& read, const ProductLayout& layout, int disks,
                 std::ostream& errors) {
    // Every limit is checked before returning, so one run reports all of them.
    bool good = true;
    if (layout.files.size() > static_cast<size_t>(MAX_FILES)) {
        errors << "error: " << layout.files.size() << " files; the installer takes " << MAX_FILES
               << '\n';
        good = false;
    }
    if (layout.directories.size() > static_cast<size_t>(MAX_DIRECTORIES)) {
        errors << "error: " << layout.directories.size() << " folders; the installer takes "
               << MAX_DIRECTORIES << '\n';
        good = false;
    }
    if (disks > highest_disk) {
        errors << "error: " << disks << " disks; the installer finds disks up to " << highest_disk
               << '\n';
        good = false;
    }
    // The tag file of the last disk is named tag plus number, so tag "DISK" with 12 disks needs
    // "DISK12" to be an 8.3 name.
    if (!IsShortName(read.tag + std::to_string(disks))) {
        errors << "error: tag '" << read.tag << "' with the disk number is not an 8.3 name\n";
        good = false;
    }
    const std::string tag = UpperCase(read.tag);
    for (const ProductFile& file : layout.files) {
        if (file.size > size_max) {
            errors << file.host.string() << ": larger than the installer's 4 GiB file limit\n";
            good = false;
        }
        // A top-level product file named like the tag plus digits only, such as DISK3 for tag
        // "DISK", would match the name of a tag file; the comparison is in upper case.
        if (file.name.size() > tag.size() && file.name.compare(0, tag.size(), tag) == 0 &&
            file.name.find_first_not_of("0123456789", tag.size()) == std::string::npos) {
            errors << file.host.string() << ": the name of a disk tag file\n";
            good = false;
        }
    }
    return good;
}

fs::path SourceFolderOn(const fs::path& disk_root, const Template& read) {
    fs::path folder = disk_root;
    for (const std::string& part : read.source_parts) {
        folder /= part;
    }
    return folder;
}

// Binary mode keeps the CR LF bytes as given; a failed write becomes a filesystem_error so that
// MakeInstallSet reports it like other write failures.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush()) {
        throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
    }
}

// With tag "DISK" and disk 2 the text is "DISK2: disk 2 of the product" plus CR LF; its length
// grows with the digits, which is why sizing uses disk 99.
std::string TagText(const Template& read, int disk) {
    return read.tag + std::to_string(disk) + ": disk " + std::to_string(disk) +
           " of the product\r\n";
}

void WriteMedia(const MakeOptions& options, const Template& read, const ProductLayout& layout,
                int disks, const std::string& script) {
    // A disk size means one DISKn folder per disk; without one, OUT itself is the single medium.
    const bool several = options.disk_bytes != 0;
    // OUT/INSTALL.SET is written in both cases; with disks, the root of disk 1 gets a second copy.
    WriteFile(options.out / "INSTALL.SET", script);
    for (int disk = 1; disk <= disks; ++disk) {
        const fs::path root = several ? options.out / ("DISK" + std::to_string(disk)) : options.out;
        const fs::path folder = SourceFolderOn(root, read);
        fs::create_directories(folder);
        WriteFile(folder / (read.tag + std::to_string(disk)), TagText(read, disk));
        if (several && disk == 1) {
            WriteFile(root / "INSTALL.SET", script);
        }
        // Every disk gets the full folder tree, whether or not any of its files lie there.
        for (const std::string& directory : layout.directories) {
            fs::path path = folder;
            for (const std::string& part : PathParts(directory)) {
                path /= part;
            }
            fs::create_directories(path);
        }
    }
    for (const ProductFile& file : layout.files) {
        const fs::path root =
            several ? options.out / ("DISK" + std::to_string(file.disk)) : options.out;
        fs::path path = SourceFolderOn(root, read);
        for (const std::string& part : PathParts(file.name)) {
            path /= part;
        }
        // copy_file without an error_code throws filesystem_error on failure, which the catch in
        // MakeInstallSet turns into a message.
        fs::copy_file(file.host, path);
    }
}

// OUT inside SRC would be read as part of the product the next time.
bool Inside(const fs::path& path, const fs::path& folder) {
    std::error_code error;
    // Both paths are resolved as far as they exist, so an OUT not yet made still compares through
    // its real parent.
    const fs::path inner = fs::weakly_canonical(path, error);
    const fs::path outer = fs::weakly_canonical(folder, error);
    // OUT is inside when every part of the source path matches OUT's leading parts: source /p/src
    // and OUT /p/src/out leave end at outer.end(). The same path counts as inside too.
    const auto [end, ignored] =
        std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return !error && end == outer.end();
}

} // namespace

bool MakeInstallSet(const MakeOptions& options, std::ostream& errors) {
    // Checked first, so a product folder that contains OUT is never read.
    if (Inside(options.out, options.source)) {
        errors << options.out.string() << ": inside the product folder " << options.source.string()
               << '\n';
        return false;
    }
    std::vector<std::string> problems;
    ProductLayout layout = ReadProduct(options.source, &problems);
    // Product problems are printed before the template is checked, so both sets appear in one run,
    // and either stops the build.
    for (const std::string& problem : problems) {
        errors << problem << '\n';
    }
    Template read;
    if (!ReadTemplate(options, &read, errors) || !problems.empty()) {
        return false;
    }

    // Without a disk size, every file keeps disk 1 from ProductFile.
    int disks = 1;
    if (options.disk_bytes != 0) {
        DiskExtras extras;
        extras.source_parts = read.source_parts;
        // Reserved at the widest tag text, since the disk count is not known until the spread
        // ends.
        extras.tag_bytes = TagText(read, highest_disk).size();
        // Room for the script on disk 1, its disk numbers at their widest.
        extras.script_bytes = ScriptText(read, layout, highest_disk).size();
        // Any earlier problem has already returned, so whatever problems holds after this call
        // comes from SpreadOverDisks.
        disks = SpreadOverDisks(&layout, options.disk_bytes, extras, &problems);
        for (const std::string& problem : problems) {
            errors << problem << '\n';
        }
        if (disks == 0) {
            return false;
        }
    }
    if (!CheckLimits(read, layout, disks, errors)) {
        return false;
    }

    std::error_code error;
    // Checked after every input check and before any write, so a run stopped by a problem found so
    // far has written nothing.
    if (fs::exists(options.out, error) && !fs::is_empty(options.out, error)) {
        errors << options.out.string() << ": not empty\n";
        return false;
    }
    try {
        // A forced_disk of 0 gives each FILENAME line its own file's disk.
        WriteMedia(options, read, layout, disks, ScriptText(read, layout, 0));
    } catch (const fs::filesystem_error& failure) {
        errors << failure.what() << '\n';
        return false;
    }
    return true;
}

} // namespace installset
