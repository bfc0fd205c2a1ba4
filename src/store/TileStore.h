#pragma once
// TileStore: the one model object of Tovira. It holds the ordered list of
// tiles, the user's two settings, the selection, hover, focus and drag state,
// the onboarding hints, the context-bar data, the bookkeeping of the background
// refreshes and of the dictation-target note, and the saved tile list.
//
// Ownership. The shell creates exactly one store while it is itself being
// created and keeps it until the process exits; the views, the key tap and the
// refreshes share it by reference. Everything here belongs to the main thread;
// work done elsewhere brings its results back before it assigns a field.
//
// Fields. Every field is a public member, read and assigned directly by its
// users (see store/StoreField.h):
//   store.selected.set(id);                         // assignment
//   if (store.hovered.get() == id) ...              // reading notes the read
//   store.changeTile(id, [](Tile& t) { ... });      // one tile, in place
// Fields marked "changed" tell their readers only when the value differs;
// fields marked "always" tell them on every assignment. `pointerTile` and
// `slides` are plain members that tell nobody. A change made in place to one
// tile of `tiles` notifies once, around the whole change.
//
// Settings and hints (`sendAutomatically`, `showTitles`, `pinHintTile`,
// `pinHintDone`, `menuHintTile`, `menuHintDone`, `taughtTiles`,
// `awayByDoubleCommand`) are read from the user defaults once, at creation, and
// written under their keys on every assignment, also of an equal value.
//
// Saving. Every change a user would keep ends with `save()`, which writes the
// whole tile list as one JSON array under "savedTiles" when its bytes differ
// from the last ones written. Live places are saved in their saved form; after
// a restart every saved place waits in its tile until `resolvePending` finds
// its window again.
//
// Two different operations restore:
//   - `restoreSaved()` (private, creation only) reads the saved tile list back
//     and binds what it can;
//   - `restore(tileID, saved)` starts restoring one waiting place of a tile
//     (opening its application and looking for its window); see the section
//     "clicks, focusing, stepping, reopening and restoring" below.
//
// Where the members live. Every member is declared in this header, in
// sections that name the files defining them. The state, creation and the
// selection and hover operations are defined in store/TileStore.cpp; saving and binding in
// store/TileSaving.cpp; the tile actions (pinning, clicks, focusing, stepping, reopening, restoring,
// renaming, removal, colours, hints, the dictation note) each in a store/Tile<Action>.cpp of their own; the
// upkeep passes in src/upkeep/. An action that changes something saved calls `save()` after the change, and
// one that adds, removes, hides or shows a tile or binds, replaces or drops places runs `onChange` (through
// `changed()`) before saving.

#include "analytics/Analytics.h"
#include "chat/AgentContext.h"
#include "chat/ChatContext.h"
#include "chat/CursorReadings.h"
#include "places/Place.h"
#include "places/SavedPlace.h"
#include "places/Tile.h"
#include "platform/ax/Element.h"
#include "platform/defaults.h"
#include "platform/loop/Clock.h"
#include "platform/loop/Lifetime.h"
#include "platform/loop/Task.h"
#include "platform/text/Url.h"
#include "platform/UUID.h"
#include "store/StoreField.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TileStore {
  public:
    using TileID = platform::UUID;
    using Position = Tile::Position;
    using Date = platform::Date;
    template <class T> using Changed = store::Field<T, store::Notify::whenChanged>;
    template <class T> using Always = store::Field<T, store::Notify::always>;
    template <class T> using Setting = store::Setting<T>;

    // A bubble of a tile, as a hit value of the bubble row (store/TileLayout.h): a position,
    // the complement ~k of picture thumbnail k, or `leadBubbleHit`.
    struct Bubble {
        TileID tile;
        Position position = 0;
        friend bool operator==(const Bubble&, const Bubble&) = default;
    };
    // A position that was just focused and wins over the front window until `until`.
    struct Hold {
        Position position = 0;
        Date until = 0;
        friend bool operator==(const Hold&, const Hold&) = default;
    };
    // The text last written to the dictation-target note, and when.
    struct NoteWrite {
        std::string text;
        Date at = 0;
        friend bool operator==(const NoteWrite&, const NoteWrite&) = default;
    };
    // What a tile's context usage was last read from: a transcript path with its
    // modification time, or a key of source and chat name with the time of the read.
    struct ContextSource {
        std::string path;
        Date modified = 0;
        friend bool operator==(const ContextSource&, const ContextSource&) = default;
    };
    // A new chat-tab label and when it was first seen.
    struct NameSeen {
        std::string label;
        Date at = 0;
        friend bool operator==(const NameSeen&, const NameSeen&) = default;
    };

    // The user-defaults key of the saved tile list.
    static constexpr std::string_view savedKey = "savedTiles";
    // Where a stored list that did not read in full is kept before it is first overwritten.
    static constexpr std::string_view unreadableKey = "savedTiles.unreadable";
    // The platform's earliest date (1 January of the year 1): `lastResolve` before any pass.
    static constexpr Date distantPast = -62135596800.0;
    // How long after a binding pass the next one is held back, in seconds.
    static constexpr double resolveInterval = 10;

    // Creation: reads the settings, hints and the saved tile list from `defaults`, binds
    // what it can to live windows, and adds one fresh tile when there is none. Nothing is
    // notified and nothing written. The application passes the standard defaults. New tiles'
    // colours and glyphs are drawn at random, from `seed` when one is given (a scripted run
    // that must look the same every time).
    explicit TileStore(platform::Defaults& defaults = platform::Defaults::standard(),
                       std::optional<std::uint64_t> seed = std::nullopt);
    TileStore(const TileStore&) = delete;
    TileStore& operator=(const TileStore&) = delete;

    // --- fields, in declaration order ----------------------------------------------------

    // always. The tiles in creation and menu order; the shell keeps one panel per tile.
    Always<std::vector<Tile>> tiles;
    // changed, "sendAutomatically". Press Return after delivering dictated or pasted words.
    Setting<bool> sendAutomatically;
    // changed, "showTitles". Draw each tile's title under the tile.
    Setting<bool> showTitles;
    // always. Run after every structural change of the tile list (a tile added, removed,
    // hidden or shown; places bound, replaced or dropped); the shell syncs its panels.
    Always<std::function<void()>> onChange;
    // always. Run after a change of the room a tile's panel needs that is no structural
    // change: a picture queued, removed, sent or handed back, the pin hint gone. The shell
    // fits its panels to it; nothing is saved and `onChange` does not run.
    Always<std::function<void()>> onRoomChanged;
    // changed. The tile whose title is being renamed inline.
    Changed<std::optional<TileID>> editing;
    // changed. The text typed into the inline rename field.
    Changed<std::string> draftName;
    // always. Run with the tile's id when an inline rename ends.
    Always<std::function<void(const TileID&)>> onEditingEnded;
    // changed. The encoded tile list last written under "savedTiles".
    Changed<std::optional<std::string>> lastSaved;
    // changed. When the last binding pass ran (`distantPast` before the first).
    Changed<Date> lastResolve;
    // changed, "pinHintTile". The tile that shows the pin hint.
    Setting<std::optional<TileID>> pinHintTile;
    // changed, "pinHintDone". The pin hint is done.
    Setting<bool> pinHintDone;
    // changed, "menuHintTile". The tile that shows the menu hint.
    Setting<std::optional<TileID>> menuHintTile;
    // changed, "menuHintDone". The menu hint is done.
    Setting<bool> menuHintDone;
    // changed, "lessonTiles". The first tiles that got a pin (at most three).
    Setting<std::vector<TileID>> taughtTiles;
    // changed. The tile the user last chose.
    Changed<std::optional<TileID>> selected;
    // changed. The tile whose focus is held ahead of the front window until released.
    Changed<std::optional<TileID>> focusHeld;
    // changed. The tile under the pointer.
    Changed<std::optional<TileID>> hovered;
    // plain. The shell's test whether the pointer is inside a tile; unset until the shell sets it.
    std::function<bool(const TileID&)> pointerTile;
    // always. The bubble under the pointer.
    Always<std::optional<Bubble>> hoveredBubble;
    // changed. Command is held down.
    Changed<bool> commandHeld;
    // always. The bubble being dragged off its tile.
    Always<std::optional<Bubble>> draggedBubble;
    // always. Per tile, a just-focused position that wins over the front window for a while.
    Always<std::map<TileID, Hold>> frontHold;
    // changed. Keys of waiting places being reopened (tile id text, bundle identifier,
    // and the saved tab, else title, joined).
    Changed<std::set<std::string>> restoring;
    // changed. The element of the dictation target last focused.
    Changed<std::optional<platform::ax::Element>> notedChat;
    // changed. The last front and target line logged.
    Changed<std::string> lastFrontNote;
    // always. The text last written to the dictation-target note file, and when.
    Always<std::optional<NoteWrite>> writtenNote;
    // changed. The context-window usage of each tile's AI conversation.
    Changed<std::map<TileID, ChatContext>> contexts;
    // changed. The position of the place whose usage `contexts` holds.
    Changed<std::map<TileID, std::int64_t>> contextPlaces;
    // always. What each tile's usage was last read from.
    Always<std::map<TileID, ContextSource>> contextRead;
    // changed. When the last attempt to find a tile's closed chat tab again failed.
    Changed<std::map<TileID, Date>> refindMiss;
    // changed. The labels of each chat tab's strip as last seen.
    Changed<std::map<TileID, std::vector<std::string>>> stripSeen;
    // always. A new chat-tab label per tile and when it was first seen.
    Always<std::map<TileID, NameSeen>> newNameSeen;
    // changed. Tiles whose closed chat is being reopened in the background.
    Changed<std::set<TileID>> reviving;
    // changed, "awayByDoubleCommand". The tiles put away by the double Shift.
    Setting<std::set<TileID>> awayByDoubleCommand;
    // plain. Tiles whose next show or hide slides instead of fading.
    std::set<TileID> slides;

    // --- looking tiles up ------------------------------------------------------------------

    // The index in `tiles` of the tile with `id`; none when no tile has it.
    std::optional<std::size_t> indexOf(const TileID& id) const;
    // A copy of the tile with `id`; none when no tile has it.
    std::optional<Tile> tile(const TileID& id) const;
    // Changes the tile with `id` in place through `change(Tile&)`, notifying the readers of
    // `tiles` once. False (and nothing notified) when no tile has the id.
    template <class F> bool changeTile(const TileID& id, F&& change) {
        const auto index = indexOf(id);
        if (!index) return false;
        tiles.modify([&](std::vector<Tile>& all) { std::forward<F>(change)(all[*index]); });
        return true;
    }
    // Runs `onChange`.
    void changed();
    // Runs `onRoomChanged`.
    void roomChanged();

    // --- selection, hover and focus (store/TileStore.cpp) ----------------------------------

    // Clears `focusHeld`, then `selected`.
    void releaseFocus();
    // Drops `hovered` when the shell's pointer test says the pointer has left that tile
    // unheard (and `hoveredBubble` when it names the same tile). Does nothing before the
    // shell has set `pointerTile`.
    void dropStaleHover();
    // Whether a tile draws its name: when titles are always shown or the tile is hovered.
    static bool showsName(bool always, bool hovered);

    // --- open-position stepping (store/TileStore.cpp) --------------------------------------
    // Pure and total. Positions index a tile's live places from 0; `closed` marks positions
    // to skip. A negative start (none current, or a hit value such as `leadBubbleHit`)
    // takes part in no arithmetic.

    // The first open position after `after`, wrapping around: candidates (after + j) mod
    // count for j = 1 ... count; with a negative `after` the candidates are 0 ... count − 1.
    // All closed: max(after, 0). Count below 1: 0.
    static Position nextPosition(Position after, std::int64_t count, const std::set<Position>& closed);
    // The first open position before `before`, wrapping around: candidates (before − j)
    // mod count for j = 1 ... count; with a negative `before` the candidates run down from
    // count − 1. All closed: max(before, 0). Count below 1: 0.
    static Position previousPosition(Position before, std::int64_t count, const std::set<Position>& closed);

    // --- saving and binding (store/TileSaving.cpp) -----------------------------------------

    // A new tile (not added, not saved): a new id, `chat` as its chat, a random standard
    // outline colour and one of the least-used glyphs of the glyph table.
    Tile fresh(std::optional<Place> chat = std::nullopt);
    // Binds waiting places to live windows (`Place::find`): the waiting chat into an empty
    // chat slot, the waiting result into an empty result slot unless its window is the
    // chat's, and waiting further places that have no live twin. Does nothing when nothing
    // waits or when the last pass ran 10 s ago or less (set `lastResolve` to `distantPast`
    // to let the next call run at once). A waiting chat or result never replaces a live
    // place: it keeps waiting. A place bound ahead of live places moves their `closed` and
    // `working` marks and `frontIndex` up by one with them. A waiting further place equal to
    // a live twin (same title and bundle identifier) is dropped. When something was bound or
    // dropped: `onChange`, then `save`.
    void resolvePending();

    // The saved form of one tile (live places with a bundle identifier, else the waiting
    // ones), and the tile a saved tile restores to (everything waiting).
    static SavedTile savedForm(const Tile& tile);
    static Tile restoredForm(const SavedTile& saved);

    // --- clicks, focusing, stepping, reopening and restoring ---------------------------------
    // (store/TileClick.cpp, store/TileStep.cpp, store/TileReopen.cpp, store/TileRestore.cpp)
    // A click on a tile body or a bubble, a double Command or Control-Tab, a click on a
    // closed or waiting bubble: each ends in `focusPlace`, which holds the position for
    // 1.5 s, brings the place forward and shows its tab in a task of its own. Every task that
    // waits writes back only while the position still holds the place it held when the task
    // began (same process, window and tab). None of these follows the front window except
    // `click` and `stepWindows`; other callers call `followFront()` afterwards.

    // How the front window relates to a clicked tile.
    enum class Front { ownPlace, sameAppElsewhere, otherApp };
    // Which slot a live position names.
    using Slot = Tile::Slot;

    // How long `focusPlace` holds a position against the front window, in seconds.
    static constexpr double holdFor = 1.5;
    // A front read slower than this many milliseconds leaves a "slow click" line.
    static constexpr std::int64_t slowClickMs = 150;

    // A click on the tile body; `count` is the press's click count (1 for a single click).
    void click(const TileID& tileID, std::int64_t count);
    // Cycles to the tile's next open position.
    void toggle(const TileID& tileID);
    // Brings the place at a position forward: restores a waiting place, reopens a closed one
    // (not the chat), else holds the position, focuses the place and shows its tab.
    void focusPlace(const TileID& tileID, Position position);
    // Steps through the windows of the tile (the hovered one when none is given).
    void stepWindows(const std::optional<TileID>& of, bool back = false,
                     const std::string& how = "double_command");
    // Reopens the closed live place at a position: its address in its application (the page
    // task), else its application and the window found again (the window task).
    void reopen(const TileID& tileID, Position position);
    // Starts restoring one waiting place of a tile: nothing when its application is not
    // installed or a restore of it runs (its key is in `restoring`).
    void restore(const TileID& tileID, const SavedPlace& saved);
    // The restore task on its own (waking a tile starts it for each waiting place): opens the
    // application when it does not run, looks for the window up to 60 times 0.2 s apart,
    // opens the saved page when that helps, and takes what it finds into the waiting slot.
    // The caller has put `key` into `restoring`; the task removes it when it ends.
    platform::Task<> restoreTask(SavedPlace saved, TileID tileID, std::string appURL, std::string key);
    // The key of a waiting place in `restoring`: the tile id text, the bundle identifier, and
    // the saved tab, else the title, joined without separators.
    static std::string restoringKey(const TileID& tileID, const SavedPlace& saved);

    // The rules the operations above apply; pure.
    static Front classify(const Tile& tile, const std::optional<Place>& front);
    static bool stillHeld(std::optional<Date> until, Date now);
    static bool clickGoesRound(std::int64_t count, Front front, bool held, std::size_t places);
    static std::optional<Position> singleClickTarget(Front front, Position frontIndex, std::size_t count,
                                                     const std::set<Position>& closed);
    static bool clickReopens(bool chatClosed, bool command);
    static std::optional<Slot> slot(Position position, const Tile& tile);
    static std::optional<TileID> switchTarget(const std::optional<TileID>& hovered,
                                              const std::function<bool(const TileID&)>& usable);
    static Position stepPosition(Position current, Position frontIndex, std::size_t count,
                                 const std::set<Position>& closed, bool back);
    static bool opensPage(bool running, std::int64_t windowLooks, std::int64_t looks);
    // Whether `stored` is still the place `before` was: same process, window and tab name.
    static bool stillHolds(const Place& stored, const Place& before);

    // --- (end of clicks, focusing, stepping, reopening and restoring) -------------------------

    // --- pinning, following the front, the dictation note, hints and colours ---------------
    // (store/TilePin.cpp, store/TileFront.cpp, store/TileNote.cpp, store/TileHints.cpp,
    // store/TileColours.cpp)

    // Where usage events go: the application's recorder when none is set (tests set their own).
    Analytics::Recorder* analytics = nullptr;
    // Records one usage event through `analytics`.
    void capture(const std::string& name, const nlohmann::json& properties);
    // Records one "ui_action" event for `element` through `analytics`.
    void ui(const std::string& element, const nlohmann::json& properties = nlohmann::json::object());

    // Moves the `closed` and `working` marks and `frontIndex` at or after `at` up by one: a live
    // place was put in front of them (`liveBefore` live places were there before it).
    static void makeRoom(Tile& tile, Position at, std::size_t liveBefore);

    // Pins the front window (read with its tab) into the tile: a tile with a live or waiting
    // chat takes it only while Command is held; nothing when the tile already holds it.
    void pin(const TileID& tileID);
    // Puts a live place into the first suitable slot of the tile at `index` of `tiles`: the
    // chat when the live chat is closed or the chat slot is free, else a free result slot,
    // else `more`. A waiting chat or result is never dropped for it. Neither saves nor runs
    // `onChange`.
    void put(Place place, std::size_t index);
    // The global hot key: into the hovered tile, else a chat without a live result (last
    // first), else a tile without a live chat, else a new tile. Never changes the selection.
    void pinFromHotkey();
    // Pins the front window into a new tile and selects it; nothing when a tile owns it.
    void pinToNewTile();
    // Adds an empty tile.
    void add();

    // Follows the front window: lights the front (or held) tile, hands a newly focused input
    // field to the chats that show it, notes the dictation target, and moves each tile's
    // front position to the place in front unless a hold keeps it. Writes only what changed;
    // never saves.
    void followFront();
    // The lit tile: the held one when set, else the front one.
    static std::optional<TileID> focusedTile(const std::optional<TileID>& held,
                                             const std::optional<TileID>& front);

    // The dictation-target note: the file an outside dictation tool reads to learn which
    // process should get dictated text, "/tmp/tovira-tile-target". The tool looks there, so
    // the folder is the shared /tmp (not the user's $TMPDIR); only a regular file of this
    // user's is ever replaced or removed there.
    static constexpr std::string_view noteName = "tovira-tile-target";
    static constexpr std::string_view sharedNoteFolder = "/tmp";
    // The folder the note is kept in: /tmp; test runs point it at a folder of their own.
    std::filesystem::path noteFolder{sharedNoteFolder};
    // How old the note must be before a pass or a renewal writes the same text again.
    static constexpr double noteRenewAge = 0.9;
    std::filesystem::path notePath() const { return noteFolder / std::string(noteName); }
    // Rewrites the note when it is 0.9 s old or older (the front timer's ticks between passes).
    void renewNote();
    // The application ends: the note this run wrote is removed, so that no reader takes a
    // process identifier that may be given to another process later.
    void endNote();
    // Whether the front timer's tick `count` is a full pass (a multiple of 4).
    static bool fullFrontDue(std::int64_t count);
    // The tile under the pointer, after dropping a stale hover.
    std::optional<TileID> dictationTileID();

    // The onboarding hints and lesson tiles.
    static constexpr std::size_t lessonTiles = 3;
    // After a pin into the tile: its project colour, the lesson tiles, the hints.
    void notePin(const TileID& tileID);
    // After an unpin from the tile: the pin hint is done; the menu hint may move.
    void noteUnpin(const TileID& tileID);
    // A tile's context menu opened: the menu hint is done.
    void noteMenuOpened();
    // The context menu of the tile closed: the pin hint may be placed.
    void noteMenuClosed(const TileID& tileID);
    bool showsPinHint(const Tile& tile) const;
    bool showsMenuHint(const Tile& tile) const;
    bool showsPinWords(const Tile& tile) const;

    // Project colours.
    static std::set<std::string> projectWords(const Tile& tile);
    static std::optional<Outline> projectColour(const std::set<std::string>& of,
                                                const std::vector<Tile>& among);
    // The words of a text: lowercased, cut at everything that is neither letter nor number,
    // at least 3 characters and not numbers only; in text order with repeats.
    static std::vector<std::string> words(std::string_view text);

    // --- (end of pinning, following the front, the dictation note, hints and colours) -------

    // --- pictures handed back (store/TilePictures.cpp) -----------------------------------------
    // Pictures handed to a delivery that did not paste them (it ended first, or the pasteboard
    // kept changing) go back to the front of the tile's queue, ahead of any queued since, with
    // one log line; an id no tile has changes nothing.
    void putBack(const TileID& id, std::vector<platform::gfx::Image> pictures);

    // --- renaming, removing and unpinning, the picture queue, glyph and outline ------------
    // (store/TileRename.cpp, store/TileRemove.cpp, store/TileLook.cpp)
    // Removing and unpinning run `onChange` and save; the picture queue lives in memory only
    // and neither saves nor runs `onChange` (a change to it runs `onRoomChanged`); the glyph
    // and outline setters save. An id that names no tile, or a position or index out of
    // range, changes nothing.

    // Ends the inline rename of the tile `editing` names; any other id does nothing at all.
    // `name` is the typed text when the edit is confirmed, none when it is abandoned. A
    // confirmed name is stored (`rename`), `editing` is cleared and `onEditingEnded` runs. When
    // the name changes and the tile holds a Claude Code conversation that the session cache
    // knows (`editorChat`), a task sends the rename command to that chat 0.2 s later, into an
    // empty input only, and hands the focus back to the place in front now.
    void endEditing(const TileID& tileID, const std::optional<std::string>& name);
    // Sets the tile's custom name: `name` without white space and line breaks at both ends
    // (inner line breaks stay); none when `name` is none or blank. Reports "renamed" (also for
    // an unchanged name) and saves; does not run `onChange`. Nothing for an unknown id.
    void rename(const TileID& tileID, const std::optional<std::string>& name);
    // The words that rename the chat: "/rename " and the new name on one line (every line
    // break one space, so CRLF gives two; tabs and spaces trimmed at both ends). None for no
    // new name, a blank one, or one equal to `old`. Pure.
    static std::optional<std::string> renameCommand(const std::optional<std::string>& old,
                                                    const std::optional<std::string>& newName);
    // How the rename and "/compact" commands reach the chat: the text, the chat, submit, the
    // place to hand the focus back to, the pictures and only-if-empty, as `PasteRedirect::deliver`
    // takes them. It only asks for the delivery, which runs later; the store does not look at
    // the outcome.
    using Deliverer =
        std::function<void(std::string text, Place place, bool submit, std::optional<Place> back,
                           std::vector<platform::gfx::Image> images, bool onlyIfEmpty)>;
    // How long after the edit ends the rename command goes out, in seconds.
    static constexpr double renamePause = 0.2;
    // The delivery the commands go through. The application puts its delivery queue here, so
    // that a command waits for the deliveries asked before it; while unset the command's
    // delivery starts at once. Tests put a recording one here.
    Deliverer deliverer;

    // Removes the tile: reports "group_removed", logs its name and bubble count when it
    // exists, clears `selected`, `focusHeld`, `hovered` and `hoveredBubble` where they name it,
    // then `onChange` and save (also for an unknown id). Other per-tile records keep the id.
    void remove(const TileID& tileID);
    // Unpins the place at a position: reports "unpinned", then the chat, the result, a further
    // place, or (from the number of live places on) a waiting place. A negative position,
    // `leadBubbleHit` included, or one past every place changes nothing.
    void forget(const TileID& tileID, Position position);
    // Unpins the chat (or, without a live chat, the waiting chat of the lead bubble): the
    // result, else the waiting result, moves up into the chat slot and the first further place
    // into the result slot. `frontIndex` 0, no closed marks.
    void forgetChat(const TileID& tileID);
    // Unpins the result (the waiting result when there is no live one): the first further
    // place moves up into the result slot. `frontIndex` 0; a closed mark stays only on a live
    // chat.
    void forgetResult(const TileID& tileID);
    // Unpins the further place at `index` of `more`. `frontIndex` 0; a closed mark stays only
    // on a live chat.
    void forgetMore(const TileID& tileID, std::int64_t index);
    // Unpins the waiting place at `index` of `Tile::waiting` (the waiting result first).
    // `frontIndex` and `closed` stay.
    void forgetWaiting(const TileID& tileID, std::int64_t index);

    // The picture queue of a tile's chat: `attachedImages` stays the length of `queuedImages`
    // and `lastImage` its last picture (none when empty).
    // Queues a picture pasted over the tile.
    void attached(const TileID& tileID, const platform::gfx::Image& image);
    // Empties the queue once a delivery has taken the pictures.
    void sent(const TileID& toChatOf);
    // Removes picture `at` from the queue.
    void removeImage(std::int64_t at, const TileID& from);
    // The queued pictures, oldest first; empty for an unknown id.
    std::vector<platform::gfx::Image> images(const TileID& of) const;
    // The first tile whose live chat is the place: same process, window and tab name (both
    // absent, or equal). Waiting chats do not count.
    std::optional<TileID> tileID(const Place& chat) const;

    // Sets the tile's glyph (none: the default one); reports "glyph_changed" and saves.
    void setGlyph(const TileID& tileID, const std::optional<std::string>& glyph);
    // Picks the ring colour by hand; `none` gives the automatic colour back (the one from
    // before the first hand pick). Reports "color_changed" and saves.
    void setOutline(const TileID& tileID, Outline outline);

    // --- (end of renaming, removing and unpinning, the picture queue, glyph and outline) ---

    // --- hiding, waking, reviving and compacting (upkeep/TileHiding.cpp, upkeep/TileWake.cpp,
    // upkeep/TileCompact.cpp) ------------------------------------------------------------------
    // Main thread. The operations run `onChange` and save after their changes; the waits run in
    // tasks of their own that read the store afresh after every wait and end quietly once the
    // store is gone.

    // Hides (true) or shows (false) one tile: reports "tiles_toggled" {"how": "one", "hidden"},
    // takes the tile out of `awayByDoubleCommand` and `slides`, and on hiding clears the
    // selection and hover naming it; `onChange`, save; on showing revives its chat. Nothing for
    // an unknown id.
    void setHidden(const TileID& id, bool hidden);
    // The double Shift: puts every visible tile away (remembered in `awayByDoubleCommand`, which
    // outlives a restart) or, when none is visible, brings back exactly the remembered ones and
    // revives their chats. Both slide (`slides`); reports "tiles_toggled" {"how": "double_shift",
    // "hidden"}; `onChange`, save.
    void toggleAllHidden();
    // Brings a whole tile forward: starts the restore task of each waiting place (chat first)
    // whose application is installed and whose restore is not already running, raises the live
    // places from the last down to position 1, selects the tile and follows the front window;
    // `wakePause` later a task raises the chat, shows its tab and focuses its input. Returns that
    // task; none for an unknown tile or one without a live chat.
    std::optional<platform::Task<>> wake(const TileID& id);
    // A shown tile whose chat tab is marked closed: the tab is opened again in the background
    // (the chat shows open and the closed check leaves the tile alone meanwhile, `reviving`).
    // When it comes back the chat takes the reopened tab (and its window); when it does not the
    // chat is grey again with a log line. A chat unpinned or replaced by another live window
    // meanwhile is left as it is. Nothing for a chat that is open or has no tab name.
    void revive(const TileID& id);
    // Whether "/compact" is offered for the tile: it has a compactable context reading, and the
    // place the reading came from (else a waiting place with a session) is outside a terminal.
    bool canCompact(const TileID& id) const;
    // The menu's "/compact": reports "compact_sent" {"from": "menu"}, shows a hidden tile, then
    // in a task wakes the tile, waits for its context place (at most `compactPasses` binding and
    // context passes `compactPassPause` apart), waits `compactWakePause` more when the chat had
    // to come back, and types "/compact" into the empty input of the place that holds the
    // conversation, submitted (nothing is sent over a draft). Nothing when `canCompact` is false.
    void compact(const TileID& id);

    // How long wake waits before the chat comes forward, in seconds.
    static constexpr double wakePause = 0.2;
    // How long "/compact" waits before it wakes the tile, in seconds.
    static constexpr double compactPause = 0.2;
    // The passes that wait for the context place, and the pause after each, in seconds.
    static constexpr int compactPasses = 20;
    static constexpr double compactPassPause = 0.25;
    // The further wait of a chat that had to come back before "/compact" is typed, in seconds.
    static constexpr double compactWakePause = 2;
    // --- (end of hiding, waking, reviving and compacting) ------------------------------------

    // --- working state and context usage (upkeep/TileWorking.cpp, upkeep/TileContexts.cpp) --
    // Both passes run on the main thread, return at once and can be called on their own (the
    // refresh timers call them). Every probe and lookup answers from a cache; a reading that
    // has to touch a file runs in the background and shows one pass later.

    // Finds, for every visible tile, the positions whose assistant is in the middle of a reply
    // and replaces the tile's `working` set when it differs, with one "working" line. Hidden
    // tiles keep their set; closed positions are never working. Nothing is saved.
    void refreshWorking();
    // The same, reading the chats' tabs through `memo`: each tab's attributes in one call, and
    // a closed-places pass handed the same memo right after asks them no more.
    void refreshWorking(Tabs::Memo& memo);
    // Keeps `contexts`, `contextPlaces` and `contextRead` current for every tile (hidden ones
    // too): a Claude Code transcript among the places is read again when its path or
    // modification date changed; else a Codex or Cursor chat is read at most once in 10 s,
    // and a Kimi page is read at once. Readings run in the background; one is stored only
    // while `contextRead` still names what it read, so a late reading of an older state never
    // replaces a newer bar, and a removed tile gets no entry.
    void refreshContexts();

    // How long an agent's reading stands before the same chat is read again, in seconds.
    static constexpr double agentReadInterval = 10;

    // A context reading in the background, resuming on the main thread.
    using ContextReading = platform::Task<std::optional<ChatContext>>;
    // The readers the context refresh starts; empty means the built-in ones (a transcript's
    // `ChatContext::now`; Codex through `AgentContext::read`, Cursor through `cursorReadings`).
    std::function<ContextReading(std::string path)> readTranscript;
    std::function<ContextReading(AgentContext::Source source, std::string name, std::string home)> readAgent;
    // Cursor readings kept between refreshes, so that an unchanged database is not queried again.
    CursorReadings cursorReadings;

    // What the last `refreshContexts` pass did: files whose modification date it looked up and
    // background readings it started.
    struct ContextTally {
        std::int64_t stats = 0;
        std::int64_t readings = 0;
    };
    ContextTally contextTally;
    // --- (end of working state and context usage) ------------------------------------------

    // --- closed places and chat tabs (upkeep/Closed.cpp, upkeep/ChatTabs.cpp) ---------------
    // Main thread; synchronous, never waits. The passes change tiles in place without saving
    // them (a learned session identifier is saved at once) and never run `onChange`.

    // Keeps every tile's `closed` set true to the screen. Every pass checks the windows of the
    // places from position 1 on (position 0 is left to the chat checks), then the chats of the
    // shown tiles that are not being revived: a tile without a chat tab has position 0 cleared,
    // a Warp or Kimi chat gets the window check, and a tab chat is followed (renames, a tab
    // drawn anew or lost) and marked by whether it was found. A `lostOnly` pass follows only
    // the tab chats that look lost (a closed messenger chat, or a kept element whose label no
    // longer reads the stored name) and notes no session identifiers.
    void refreshClosed(bool lostOnly);
    // The same, reading the chats' tabs through `memo` (see `refreshWorking(memo)`).
    void refreshClosed(bool lostOnly, Tabs::Memo& memo);
    // Whether the refresh timer's tick `count` asks for a full pass (a multiple of 5).
    static bool fullCheckDue(std::int64_t count);
    // The processes whose tab notifications concern a chat: the chats with a tab name of the
    // shown tiles, outside terminals and messengers.
    std::set<platform::Pid> tabPids() const;
    // A tab notification came from `pid`: the chats of that process may be searched again at
    // once (their last miss is forgotten), hidden tiles included.
    void tabsChanged(platform::Pid pid);

    // The walk budget while a closed chat is searched for, in seconds.
    static constexpr double closedSearchBudget = 0.15;
    // How long a new chat-tab label is held before the chat is searched for, in seconds.
    static constexpr double renameHold = 10;
    // How long after a fruitless search a closed chat is searched again: a messenger in front,
    // a messenger behind, any other application; strictly more than these seconds.
    static constexpr double messengerFrontRetry = 8;
    static constexpr double messengerBehindRetry = 30;
    static constexpr double otherRetry = 120;

    // Whether an open chat's kept element looks lost: its label is missing or is not the
    // cleaned stored name. A closed chat is never lost.
    static bool lostTab(bool closed, const std::optional<std::string>& label, std::string_view tab);
    // Whether a chat may be searched for now: open, never missed, or its retry interval passed.
    static bool mayLookAgain(bool closed, const std::optional<Date>& lastMiss, Date now, bool messenger,
                             bool appInFront);
    // Whether a new label is held back from the search: a real tab, first seen at most 10 s
    // ago, in a strip that did not shrink.
    static bool holdsForRename(bool isTab, double sinceNewName, std::size_t tabsBefore, std::size_t tabsNow);
    // Whether a new label is taken as the chat's name: a real tab, in a terminal or named by
    // one of the chat's titles.
    static bool takesRename(std::string_view newLabel, bool isTab, bool terminal,
                            const std::vector<std::string>& chatTitles);

    // --- (end of closed places and chat tabs) ----------------------------------------------

    // --- titles and applications that quit (upkeep/Titles.cpp, upkeep/AppQuit.cpp) ----------
    // Main thread; synchronous.

    // Copies the live titles, tab names and page addresses into the stored places of every tile,
    // hidden ones included, writing back only the places that changed; then lets waiting places
    // find their windows (`resolvePending`) and saves (which writes nothing when the bytes are
    // the same). The 4 s refresh timer calls it.
    void refreshTitles();
    // The same, reading the places' windows through `memo`. True when the pass asked the
    // applications nothing but reads (no waiting place was looked for), so that the memo may
    // serve a pass that follows in the same moment (`Tabs::MomentMemo`).
    bool refreshTitles(Tabs::Memo& memo);
    // The application `pid` quit: each of its live places turns into a waiting place of its tile
    // (the chat into the waiting chat, the result into the waiting result, further places to the
    // end of the waiting further places; a place without a bundle identifier cannot wait and is
    // dropped). A waiting chat or result already in the slot is kept, moved to the end of the
    // waiting further places. Every tile's closed, working and front marks are reset, since the
    // positions moved; the refreshes set them again. The icon kept for `pid` (`Place::icons`) is
    // forgotten, as the identifier may come back for another process. Then `onChange` and save.
    void appQuit(platform::Pid pid);

    // --- (end of titles and applications that quit) ---------------------------------------

  private:
    friend struct TileStoreAccess;

    // --- pinning, following the front, the dictation note, hints and colours (private) -----
    // The front window as a place (`withTab` for pins).
    static std::optional<Place> frontPlace(bool withTab);
    // Whether Command is held now.
    static bool commandIsHeld();
    // The tab reads of the target rule go through `memo`, the one of the pass that follows the
    // front window, so that a chat it asked about already answers without a further call.
    void noteDictationTarget(const std::optional<Place>& here, Tabs::Memo& memo);
    std::optional<Place> dictationChat(const std::optional<Place>& here, bool fresh, Tabs::Memo& memo);
    std::optional<Place> redirectChat(const Place& here, bool fresh, Tabs::Memo& memo);
    // Writes or removes the note file, only over a regular file of this user.
    void writeNote(const std::string& text);
    void removeNote();
    std::optional<TileID> lessonTile(const TileID& near) const;
    void tintByProject(std::size_t index);
    // Logs a note-file refusal once, until it changes or a write succeeds (empty `problem`).
    void noteProblem(const std::string& problem);
    std::string noteProblem_;
    // --- (end of the private part of pinning and the front) ---------------------------------

    // --- clicks, focusing, reopening and restoring (private) ----------------------------------
    // Writes a live place into the slot a position names in the tile at `index`; the caller saves.
    void set(Place place, Position position, std::size_t index);
    // Puts a found place into the slot that waited for `saved`, saves, logs and focuses it.
    void take(Place found, const SavedPlace& saved, const TileID& tileID);
    // The position `frontHold` holds for the tile now, or the first live position the front
    // window shows (-1 for none or no front).
    Position currentPosition(const Tile& tile);
    platform::Task<> showTask(TileID tileID, Position position, Place before);
    platform::Task<> pageTask(platform::Url address, std::string appURL, TileID tileID, std::string bundleID,
                              std::vector<platform::ax::Element> windowsBefore, Position position,
                              Place closed);
    platform::Task<> windowTask(std::string appURL, SavedPlace saved, TileID tileID, Position position,
                                Place closed);
    // Writes a found place into a position that still holds `closed`; false when it does not.
    bool bindReopened(Place found, const TileID& tileID, Position position, const Place& closed,
                      bool toFront);
    // --- (end of the private part of clicks and restoring) ------------------------------------

    // --- working state and context usage (private) -----------------------------------------
    // Whether the place at a position of a tile shows its assistant working now; the tab's
    // attributes are read through `memo`.
    static bool placeWorking(const Place& place, Tabs::Memo& memo);
    // The agent route of `refreshContexts` for one tile: true when the tile has a Codex, Cursor
    // or Kimi candidate (whether or not a reading started); `position` gets the candidate's
    // live position (none for a waiting saved place).
    bool refreshAgentContext(const Tile& tile, std::optional<Position>& position);
    // Stores a reading for a tile: "context bar ready" when it brings the first bar, the value
    // unless equal, none removes the bar.
    void takeContext(const TileID& id, const std::optional<ChatContext>& reading);
    // Awaits a background reading and stores it while the tile still exists and its
    // `contextRead` still names `asked`: the same path, and with `byDate` the same date.
    platform::Task<> contextTask(TileID id, ContextSource asked, bool byDate, ContextReading reading);
    ContextReading startAgentReading(AgentContext::Source source, std::string name);
    // --- (end of the private part of working state and context usage) ----------------------

    // --- closed places and chat tabs (private) ----------------------------------------------
    // Gives the result and further places of the tile at `index` the session identifier the
    // session cache knows for their tab name; saves after each one found.
    void noteOtherSessions(std::size_t index);
    // Follows the tab chat of the tile at `index` and marks position 0 by whether it was found.
    // The labels, tab tests and strips of the kept or found element are read through `memo`,
    // which the pass shares among its chats.
    void followChatTab(std::size_t index, Tabs::Memo& memo);
    // Inserts (`closedNow`) or removes `position` of the tile at `index`; false when it was so.
    bool markClosed(std::size_t index, Position position, bool closedNow);
    // Changes the chat of the tile at `index` in place.
    template <class F> void changeChat(std::size_t index, F&& change) {
        tiles.modify([&](std::vector<Tile>& all) {
            if (index < all.size() && all[index].chat) std::forward<F>(change)(*all[index].chat);
        });
    }
    // --- (end of the private part of closed places and chat tabs) ---------------------------

    // --- renaming, removing and unpinning (private) -------------------------------------------
    // The first live place (chat, result, further places) that holds a Claude Code conversation
    // the session cache knows now, outside a terminal; none otherwise (a cache miss starts a
    // lookup for a later call).
    std::optional<Place> editorChat(const Tile& tile) const;
    // Clears `focusHeld`, `hovered` and `hoveredBubble` where they name one of the tiles.
    void forgetHover(const std::set<TileID>& tileIDs);
    // Waits `renamePause`, then sends the rename command through the delivery.
    platform::Task<> renameTask(std::string command, Place chat, std::optional<Place> back);
    // `deliverer`, or (unset) one that starts the delivery at once.
    Deliverer commandDeliverer() const;
    // --- (end of the private part of renaming and removing) -----------------------------------

    // --- hiding, waking, reviving and compacting (private) --------------------------------
    // Shows (`hidden` false) or hides the tiles of `ids` that exist, in one change of `tiles`.
    void setAllHidden(const std::set<TileID>& ids, bool hidden);
    // Raises the chat `wakePause` later, shows its tab and focuses its input; works on its copy.
    platform::Task<> wakeChatTask(Place chat);
    // Opens the closed chat `before` of the tile again and keeps the outcome.
    platform::Task<> reviveTask(TileID id, Place before);
    // Wakes the tile, waits for its context place and types "/compact" into it.
    platform::Task<> compactTask(TileID id, bool wakeFirst);
    // --- (end of the private part of hiding, waking, reviving and compacting) --------------

    // Writes the tile list under "savedTiles" when its bytes differ from `lastSaved`; a list
    // not assigned since the save that last wrote it (or found it written) is not even
    // encoded. `lastSaved` changes only once the bytes are on disk, so a failed write is
    // tried again by the next save. Before the first write over a stored list that did not read in
    // full, the stored value is kept under "savedTiles.unreadable".
    void save();
    // Creation only: reads "savedTiles" into `tiles` (every saved place waiting) and runs
    // `resolvePending`. An absent or unreadable list leaves `tiles` as it was.
    void restoreSaved();

    platform::Defaults& defaults_;
    // The random source of new tiles' colours and glyphs.
    std::mt19937_64 random_;
    // The stored entry of "savedTiles" (its file form) when it did not read in full, also one
    // the defaults could not read at all; kept aside before the first save over it, then dropped.
    std::optional<std::string> unreadable_;
    // A save failed and was logged; quiet until a save succeeds again.
    bool saveFailing_ = false;
    // The generation of `tiles` whose bytes are the ones written (none before the first save).
    std::optional<std::uint64_t> savedGeneration_;
    // Logs, once per address, what the saved form leaves out of the live places' addresses:
    // when a place is pinned or its address changes, not on every save.
    void noteShortenedAddresses();
    // The addresses of live places whose shortening was logged (those still pinned).
    std::set<std::string> notedAddresses_;
    // The store's liveness token: every task of the store asks it after each wait and ends
    // quietly once the store is gone (platform/loop/Task.h). Last, so it goes first.
    platform::Lifetime life_;
};
