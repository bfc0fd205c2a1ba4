#include "platform/Thread.h"

#include <pthread.h>

namespace platform {

std::thread startThread(std::string name, ThreadQoS qos, std::function<void()> body) {
    // Linux gives an unprivileged process no higher priority than the
    // default, so the quality of service only names the intent here.
    (void)qos;
    return std::thread([name = std::move(name), body = std::move(body)] {
        std::string shortName = name.substr(0, 15);
        pthread_setname_np(pthread_self(), shortName.c_str());
        body();
    });
}

} // namespace platform
