// The live window on SDL2: a texture updated from the stage's picture, the
// display's events turned into the person's input on the stage, and the
// display's clipboard handed to the simulated pasteboard.
//
// SDL's software renderer draws it unless $SDL_RENDER_DRIVER names another:
// showing one finished picture needs no 3D stack, whose software rasteriser
// would load a large library and start a thread per core for a plain copy.

#include "platform/stage/LiveWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "platform/log.h"
#include "platform/loop/RunLoop.h"
#include "platform/pasteboard.h"
#include "platform/stage/Stage.h"
#include "platform/text/Text.h"

namespace platform::stage {

struct LiveWindow::State {
    // Main thread only.
    SceneWatch watch;
    std::function<void()> onClose;
    std::atomic<int> frames{0};
    std::atomic<int> inputs{0};
    // The scale of the picture shown last.
    double drawnScale = 0;

    // Pixels of the window's drawing per point of the stage's screen, as the window thread
    // last found them (2 on a high-density display).
    std::atomic<double> scale{1};

    // Handed from the main thread to the window thread.
    std::mutex mutex;
    std::optional<gfx::Image> pending;
    double pendingScale = 1;
    std::uint32_t frameEvent = 0;
    std::atomic<bool> closing{false};
    std::thread thread;

    // Window thread only.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    // The display's clipboard text as last handed to the simulated pasteboard.
    std::optional<std::string> clipboard;
};

namespace {

// The modifier flags of SDL's modifier state.
events::Flags flagsOf(std::uint16_t mod) {
    events::Flags flags = 0;
    if (mod & KMOD_SHIFT) flags |= events::shiftFlag;
    if (mod & KMOD_CTRL) flags |= events::controlFlag;
    if (mod & KMOD_ALT) flags |= events::alternateFlag;
    if (mod & KMOD_GUI) flags |= events::commandFlag;
    if (mod & KMOD_CAPS) flags |= events::alphaShiftFlag;
    return flags;
}

bool isModifierKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_CAPSLOCK:
        return true;
    default:
        return false;
    }
}

// The key code of an SDL key (the US layout's character, or a named key).
std::optional<std::uint16_t> keyCodeOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
        return keyNamed("return");
    case SDLK_KP_ENTER:
        return keyNamed("enter");
    case SDLK_TAB:
        return keyNamed("tab");
    case SDLK_SPACE:
        return keyNamed("space");
    case SDLK_BACKSPACE:
        return keyNamed("delete");
    case SDLK_ESCAPE:
        return keyNamed("escape");
    case SDLK_LEFT:
        return keyNamed("left");
    case SDLK_RIGHT:
        return keyNamed("right");
    case SDLK_UP:
        return keyNamed("up");
    case SDLK_DOWN:
        return keyNamed("down");
    default:
        break;
    }
    if (key > 0x20 && key < 0x7F) return keyNamed(std::string(1, static_cast<char>(key)));
    return std::nullopt;
}

void refresh(LiveWindow::State& state);

// The density of the window's drawing: its renderer's pixels per point of the window (more
// than 1 where the display is high-density and the window allows it).
double density(const LiveWindow::State& state) {
    int windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(state.window, &windowWidth, &windowHeight);
    if (SDL_GetRendererOutputSize(state.renderer, &pixelWidth, &pixelHeight) != 0 || windowWidth <= 0 ||
        pixelWidth <= 0)
        return 1;
    return std::clamp(static_cast<double>(pixelWidth) / windowWidth, 1.0, 4.0);
}

// Notes the window's density; a new one has the stage drawn again at it.
void noteDensity(const std::shared_ptr<LiveWindow::State>& state) {
    const double now = density(*state);
    if (state->scale.exchange(now) == now) return;
    std::weak_ptr<LiveWindow::State> weak = state;
    RunLoop::main().post([weak] {
        if (auto s = weak.lock()) refresh(*s);
    });
}

// The display's clipboard, when its text changed since it was last handed over, becomes the
// simulated pasteboard's text, as a copy on the simulated desktop would (window thread). Text
// copied there since keeps its place while the display's clipboard stays the same.
void takeClipboard(const std::shared_ptr<LiveWindow::State>& state) {
    char* raw = SDL_GetClipboardText();
    if (!raw) return;
    std::string text(raw);
    SDL_free(raw);
    if (text.empty() || text == state->clipboard) return;
    state->clipboard = text;
    RunLoop::main().post([text = text::sanitize(text)] {
        auto board = pasteboard::Pasteboard::general();
        board.clearContents();
        if (!board.setString(text)) tileLog.log("live window: the pasteboard refused the clipboard's text");
    });
}

// Hands one of the person's inputs to the stage on the main loop.
void toStage(const std::weak_ptr<LiveWindow::State>& weak, std::function<void()> input) {
    RunLoop::main().post([weak, input = std::move(input)] {
        auto state = weak.lock();
        if (!state) return;
        ++state->inputs;
        input();
    });
}

void handle(const std::shared_ptr<LiveWindow::State>& state, const SDL_Event& e) {
    std::weak_ptr<LiveWindow::State> weak = state;
    switch (e.type) {
    case SDL_QUIT:
        RunLoop::main().post([weak] {
            if (auto s = weak.lock(); s && s->onClose) s->onClose();
        });
        break;
    case SDL_MOUSEMOTION: {
        const gfx::Point at{static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)};
        const bool held = e.motion.state & SDL_BUTTON_LMASK;
        toStage(weak, [at, held] { held ? dragMouse(at) : moveMouse(at); });
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
        const gfx::Point at{static_cast<double>(e.button.x), static_cast<double>(e.button.y)};
        const Button button = e.button.button == SDL_BUTTON_RIGHT ? Button::right : Button::left;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        toStage(weak, [at, button, down] { down ? mouseDown(at, button) : mouseUp(at, button); });
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const events::Flags flags = flagsOf(e.key.keysym.mod);
        if (isModifierKey(e.key.keysym.sym)) {
            toStage(weak, [flags] { setModifiers(flags); });
            break;
        }
        const auto code = keyCodeOf(e.key.keysym.sym);
        if (!code) break;
        const bool down = e.type == SDL_KEYDOWN;
        // Command-V pastes what was copied last, here or on the simulated desktop.
        if (down && e.key.keysym.sym == SDLK_v && (flags & events::commandFlag)) takeClipboard(state);
        toStage(weak, [code = *code, flags, down] { down ? keyDown(code, flags) : keyUp(code, flags); });
        break;
    }
    default:
        break;
    }
}

// Shows the latest picture (window thread). The picture fills the window's drawing, keeping
// the screen's proportions: its size in points is the renderer's logical size.
void present(LiveWindow::State& state) {
    std::optional<gfx::Image> image;
    double scale = 1;
    {
        std::lock_guard lock(state.mutex);
        image = std::move(state.pending);
        state.pending.reset();
        scale = state.pendingScale;
    }
    if (image) {
        if (!state.texture || state.textureWidth != image->pixelWidth() ||
            state.textureHeight != image->pixelHeight()) {
            if (state.texture) SDL_DestroyTexture(state.texture);
            state.texture =
                SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                  image->pixelWidth(), image->pixelHeight());
            state.textureWidth = image->pixelWidth();
            state.textureHeight = image->pixelHeight();
        }
        SDL_RenderSetLogicalSize(state.renderer, static_cast<int>(std::lround(image->pixelWidth() / scale)),
                                 static_cast<int>(std::lround(image->pixelHeight() / scale)));
        if (state.texture)
            SDL_UpdateTexture(state.texture, nullptr, image->data(), static_cast<int>(image->bytesPerRow()));
    }
    SDL_SetRenderDrawColor(state.renderer, 20, 20, 24, 255);
    SDL_RenderClear(state.renderer);
    if (state.texture) SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
    SDL_RenderPresent(state.renderer);
}

// The window thread: opens the window, tells `opened` how it went, then waits for events.
void windowThread(std::shared_ptr<LiveWindow::State> state, std::string title, gfx::Size size,
                  std::promise<std::string> opened) {
    // The application's own thread answers the termination signals (Application::quitOnSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The software renderer draws into the window's own framebuffer, not into a texture of a
    // 3D renderer made for it. Hints of the environment ($SDL_RENDER_DRIVER,
    // $SDL_FRAMEBUFFER_ACCELERATION) take precedence.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        opened.set_value(std::string("the display cannot be used: ") + SDL_GetError());
        return;
    }
    int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Smaller than the display, keeping the screen's proportions.
        const double fit = std::min({1.0, usable.w * 0.95 / width, usable.h * 0.9 / height});
        width = static_cast<int>(width * fit);
        height = static_cast<int>(height * fit);
    }
    state->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (state->window) state->renderer = SDL_CreateRenderer(state->window, -1, 0);
    if (!state->window || !state->renderer) {
        std::string why = std::string("the window cannot be opened: ") + SDL_GetError();
        if (state->window) SDL_DestroyWindow(state->window);
        opened.set_value(why);
        return;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(state->renderer, static_cast<int>(size.width), static_cast<int>(size.height));
    state->scale = density(*state);
    state->frameEvent = SDL_RegisterEvents(1);
    opened.set_value({});

    SDL_Event e;
    while (!state->closing.load()) {
        if (!SDL_WaitEvent(&e)) continue;
        if (e.type == state->frameEvent) {
            if (state->closing.load()) break;
            present(*state);
        } else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) noteDensity(state);
            present(*state);
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
            noteDensity(state);
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            takeClipboard(state);
        } else {
            handle(state, e);
        }
    }
    if (state->texture) SDL_DestroyTexture(state->texture);
    SDL_DestroyRenderer(state->renderer);
    SDL_DestroyWindow(state->window);
    // SDL's video stays up for the rest of the process: quitting it unloads the display
    // libraries it loaded, whose own caches would then show as leaks nobody can name.
}

// Main thread: draws the stage when it changed (or the window's density did) and hands the
// picture to the window, at as many pixels per point as the window shows.
void refresh(LiveWindow::State& state) {
    const bool changed = state.watch.changed();
    const double scale = state.scale.load();
    if (!changed && scale == state.drawnScale) return;
    state.drawnScale = scale;
    auto image = picture(scale);
    if (!image) return;
    {
        std::lock_guard lock(state.mutex);
        state.pending = std::move(*image);
        state.pendingScale = scale;
    }
    ++state.frames;
    SDL_Event e{};
    e.type = state.frameEvent;
    SDL_PushEvent(&e);
}

} // namespace

bool LiveWindow::displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

std::unique_ptr<LiveWindow> LiveWindow::open(const std::string& title, std::string* why) {
    auto state = std::make_shared<State>();
    std::promise<std::string> opened;
    auto answer = opened.get_future();
    state->thread = std::thread(windowThread, state, title, screenSize(), std::move(opened));
    std::string fault = answer.get();
    if (!fault.empty()) {
        state->thread.join();
        tileLog.log("live window: %{public}s", fault);
        if (why) *why = fault;
        return nullptr;
    }
    std::weak_ptr<State> weak = state;
    RunLoop::main().setSettledObserver([weak] {
        if (auto s = weak.lock()) refresh(*s);
    });
    // The first picture, on the loop's first turn.
    RunLoop::main().post([weak] {
        if (auto s = weak.lock()) refresh(*s);
    });
    return std::unique_ptr<LiveWindow>(new LiveWindow(std::move(state)));
}

LiveWindow::LiveWindow(std::shared_ptr<State> state) : state_(std::move(state)) {}

LiveWindow::~LiveWindow() {
    RunLoop::main().setSettledObserver(nullptr);
    state_->closing = true;
    SDL_Event e{};
    e.type = state_->frameEvent;
    SDL_PushEvent(&e);
    if (state_->thread.joinable()) state_->thread.join();
}

void LiveWindow::setOnClose(std::function<void()> onClose) {
    state_->onClose = std::move(onClose);
}

int LiveWindow::framesDrawn() const {
    return state_->frames.load();
}

int LiveWindow::inputsHandled() const {
    return state_->inputs.load();
}

} // namespace platform::stage
