// JSON desktop descriptions, and the tab and chat-row walk over the
// accessibility trees they describe (names as other applications give them).

#include "fuzz/Targets.h"

#include "ax/Tabs.h"
#include "platform/ax/Element.h"
#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"

#include <nlohmann/json.hpp>

namespace fuzz {

using platform::sim::Desktop;

void desktop(Bytes data) {
    const std::string_view description = asText(data);
    // The described applications answer at the cost they declare: on the
    // virtual clock a slow one costs no real time.
    platform::clock::useVirtual();
    auto built = Desktop::fromJSON(description);
    const auto parsed = nlohmann::json::parse(description.begin(), description.end(), nullptr, false);
    require((built != nullptr) == parsed.is_object(), "desktop",
            "every JSON object gives a desktop, nothing else does");
    if (built) {
        const auto apps = parsed.find("applications");
        const std::size_t described = apps != parsed.end() && apps->is_array() ? apps->size() : 0;
        // An empty desktop already runs this process itself.
        static const std::size_t own = Desktop::make()->runningApplications().size();
        auto running = built->runningApplications();
        require(running.size() <= described + own, "desktop", "no more applications than described");
        Desktop::install(built);
        std::size_t found = 0;
        for (auto& app : running) {
            const auto application = platform::ax::Element::application(app.processIdentifier());
            for (const auto& window : Tabs::children(application)) {
                const auto tabs = Tabs::all(window);
                require(tabs.size() <= 6000, "desktop", "a window walk keeps its element cap");
                for (const auto& tab : tabs) {
                    if (++found > 200) break;
                    Tabs::label(tab);
                    Tabs::isChatOrPage(tab);
                    Tabs::isSelected(tab);
                }
            }
        }
        Desktop::install(Desktop::make());
    }
    platform::clock::useReal();
}

} // namespace fuzz
