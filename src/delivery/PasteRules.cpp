// The two rules of the paste road over a tile that need no store: which
// pasteboard contents count as words, and which Return follows a paste.

#include <algorithm>

#include "delivery/PasteRedirect.h"
#include "platform/pasteboard.h"
#include "platform/text/Text.h"

bool PasteRedirect::eatsReturn(std::optional<platform::Date> since, platform::Date now) {
    if (!since) return false;
    return now - *since < returnAfterPaste;
}

std::optional<std::string> PasteRedirect::pasteWords(const std::optional<std::string>& string,
                                                     const std::vector<std::string>& types) {
    namespace board = platform::pasteboard;
    const auto has = [&types](std::string_view type) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    if (has(board::concealedType) || has(board::fileURLType) || !string) return std::nullopt;
    if (platform::text::trim(*string, platform::text::whitespacesAndNewlines).empty()) return std::nullopt;
    return string;
}
