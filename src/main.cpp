#include "app/Version.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (Version::asked(arguments)) {
        std::string text = Version::line(Version::shortVersion(), Version::buildNumber());
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::puts("Tovira: the application shell is not built yet.");
    return 0;
}
