/*
 * Loads a timidity-style patch configuration into a shared PatchSet. read_config turns the
 * configuration's lines into slot entries. read_patch_set reads each named GUS patch file, records
 * which slots the configuration filled, and then points every slot at its own patch or at one
 * borrowed through nearest_present. load_patch_set keeps one weak reference per configuration path
 * under a lock, so a set still held somewhere is handed out again instead of being read a second
 * time.
 */
#include "patch_set.h"

#include "bank_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace drivers {

namespace {

// One numbered line of bank 0 or drum set 0: slot is the program or key, file the full path, and
// gain the amp= percentage divided by 100 (amp=120 gives 1.2).
struct ConfigEntry {
    bool drum;
    int slot;
    std::string file;
    float gain;
};

// The lines that matter: "dir PATH", "bank N", "drumset N" and
// "NUMBER FILE [amp=PERCENT] ...". Other banks and drum sets, and other
// options, are skipped; a file name without ".pat" gets it.
std::vector<ConfigEntry> read_config(std::istream& in, const std::filesystem::path& config_dir) {
    std::vector<ConfigEntry> entries;
    std::filesystem::path dir = config_dir;
    bool drum = false;
    bool in_first_set = true;
    std::string line;
    while (std::getline(in, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) {
            continue;
        }
        if (first == "dir") {
            std::string path;
            if (words >> path) {
                // A relative path here replaces the configuration's own directory as it stands, so
                // later files resolve against the working directory.
                dir = path;
            }
        } else if (first == "bank" || first == "drumset") {
            int number = -1;
            words >> number;
            drum = first == "drumset";
            // Only lines under bank 0 or drumset 0 are kept; any other number shuts out the lines
            // that follow until the next bank or drumset line.
            in_first_set = number == 0;
        } else if (in_first_set && first.find_first_not_of("0123456789") == std::string::npos &&
                   first.size() <= 3) {
            const int slot = std::stoi(first);
            std::string file;
            if (slot > 127 || !(words >> file)) {
                continue;
            }
            if (file.size() < 4 || file.compare(file.size() - 4, 4, ".pat") != 0) {
                file += ".pat";
            }
            float gain = 1.0f;
            std::string option;
            // When amp= appears twice on a line, the later one wins.
            while (words >> option) {
                if (option.rfind("amp=", 0) == 0) {
                    gain = std::strtof(option.c_str() + 4, nullptr) / 100.0f;
                }
            }
            const std::filesystem::path path(file);
            entries.push_back(
                {drum, slot, path.is_absolute() ? file : (dir / path).string(), gain});
        }
    }
    return entries;
}

std::shared_ptr<const PatchSet> read_patch_set(const std::string& config_path) {
    std::ifstream in(config_path);
    if (!in) {
        return nullptr;
    }
    auto set = std::make_shared<PatchSet>();
    const auto entries = read_config(in, std::filesystem::path(config_path).parent_path());
    std::array<int, 128> melodic_index, drum_index;
    melodic_index.fill(-1);
    drum_index.fill(-1);
    set->patches.reserve(entries.size());
    // A slot named twice ends up with the later readable patch; the earlier one stays in patches,
    // but nothing points at it.
    for (const ConfigEntry& entry : entries) {
        auto patch = read_gus_patch_file(entry.file);
        if (!patch) {
            continue;
        }
        (entry.drum ? drum_index : melodic_index)[static_cast<size_t>(entry.slot)] =
            static_cast<int>(set->patches.size());
        set->patches.push_back({std::move(*patch), entry.gain});
    }
    for (size_t i = 0; i < 128; ++i) {
        set->melodic_present[i] = melodic_index[i] >= 0;
        set->drums_present[i] = drum_index[i] >= 0;
    }
    // Programs borrow within their family of eight; drums use a family of 128, so their first pass
    // already covers every key.
    const auto melodic_from = nearest_present(set->melodic_present, 8);
    const auto drums_from = nearest_present(set->drums_present, 128);
    // Pointers into patches are taken only after the last push_back, and the set is then handed
    // out as const, so patches does not change under them.
    for (size_t i = 0; i < 128; ++i) {
        if (melodic_from[i] >= 0) {
            set->melodic[i] = &set->patches[size_t(melodic_index[size_t(melodic_from[i])])];
        }
        if (drums_from[i] >= 0) {
            set->drums[i] = &set->patches[size_t(drum_index[size_t(drums_from[i])])];
        }
    }
    // If any melodic patch was read, every program borrows one, so melodic[0] is null only when
    // none was; the synthesiser takes it as each channel's starting patch.
    if (!set->melodic[0]) {
        return nullptr;
    }
    return set;
}

} // namespace

// The family starts at the slot rounded down to a multiple of family_size: with size 8, slot 13
// searches 8 to 15 first. The strict comparison keeps the first slot found, so with 9 and 15
// present, slot 12 takes 9. A present slot finds itself at distance 0.
std::array<int, 128> nearest_present(const std::array<bool, 128>& present, int family_size) {
    std::array<int, 128> from;
    for (int slot = 0; slot < 128; ++slot) {
        const int family = slot / family_size * family_size;
        int best = -1;
        for (int pass = 0; pass < 2 && best < 0; ++pass) {
            const int low = pass == 0 ? family : 0;
            const int high = pass == 0 ? family + family_size : 128;
            for (int other = low; other < high; ++other) {
                if (present[size_t(other)] &&
                    (best < 0 || std::abs(other - slot) < std::abs(best - slot))) {
                    best = other;
                }
            }
        }
        from[size_t(slot)] = best;
    }
    return from;
}

std::string find_patch_config() {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path answer false instead of throwing.
    return std::filesystem::is_regular_file(freepats.path, error) ? freepats.path : "";
}

// Patch sets are large (freepats is 33 MB): a card initialised again, or
// two synthesisers at once, share the one in memory.
std::shared_ptr<const PatchSet> load_patch_set(const std::string& config_path) {
    // Entries are weak, so the cache never keeps a set alive; once every user drops it, the next
    // load reads the files again. Reading happens under the lock, so loads of other paths wait
    // meanwhile.
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const PatchSet>> loaded;
    const std::lock_guard lock(mutex);
    if (auto set = loaded[config_path].lock()) {
        return set;
    }
    auto set = read_patch_set(config_path);
    if (set) {
        loaded[config_path] = set;
    }
    return set;
}

} // namespace drivers
