// The user-defaults file: any bytes as the file a store opens.

#include "fuzz/Targets.h"

#include "platform/defaults.h"
#include "platform/files.h"

#include <filesystem>
#include <system_error>

namespace fuzz {

namespace fs = std::filesystem;
using platform::Defaults;

void defaults(Bytes data) {
    const std::string_view bytes = asText(data);
    const auto decoded = Defaults::decode(bytes);
    if (decoded) {
        // The file form of what was read reads back to the same file form.
        const std::string written = Defaults::encode(*decoded);
        const auto again = Defaults::decode(written);
        require(again.has_value(), "defaults", "a written file reads back");
        require(again && Defaults::encode(*again) == written, "defaults",
                "writing a read file again is stable");
        require(again && again->size() == decoded->size(), "defaults", "every value read is written");
    }

    // The store over the same bytes as its file.
    const fs::path folder = scratchFile("defaults");
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    const fs::path file = folder / "defaults.json";
    if (!writeScratch(file.string(), bytes)) return;
    {
        Defaults store(file);
        const auto keys = store.keys();
        if (decoded) {
            require(keys.size() == decoded->size(), "defaults", "the store holds every value of its file");
            // Compared in their file form: a NaN equals nothing, not even itself.
            for (const auto& key : keys) {
                const auto value = store.get(key);
                require(value &&
                            Defaults::encode({{key, *value}}) == Defaults::encode({{key, decoded->at(key)}}),
                        "defaults", "the store reads what the file says");
            }
            // Writing again keeps what is there, unknown entries included.
            store.setBool("fuzz.written", true);
            Defaults relaunched(file);
            require(relaunched.keys().size() == keys.size() + (decoded->count("fuzz.written") ? 0 : 1),
                    "defaults", "a relaunch reads every value back");
        } else {
            // A broken file is kept aside whole; what read before the damage is written anew.
            bool kept = false;
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (entry.path().filename().string().starts_with("defaults.json.unreadable-"))
                    kept = kept || platform::files::read(entry.path()) == std::string(bytes);
            require(kept, "defaults", "an unreadable file is moved aside whole, never overwritten");
            require(keys.empty() || Defaults(file).keys() == keys, "defaults",
                    "what read before the damage is written at once");
        }
    }
    fs::remove_all(folder, error);
}

} // namespace fuzz
