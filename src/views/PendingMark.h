#pragma once
// PendingMark: the mark of a waiting (saved) place inside its bubble.
//
// The picture, first that applies:
//   1. the site icon of the saved host, when the place shows no AI assistant
//      (its brand key is absent or not an agent key) and the icon has arrived;
//   2. the brand picture of the saved place's brand key;
//   3. the icon of the installed application with the saved bundle identifier,
//      or an empty picture when no such application is installed.
// Whatever the picture, it is sized under the brand key, else under
// "app:" + bundle identifier (a waiting place's site icon is not sized under
// "site:").
//
// The picture fills the square offered to it (aspect kept, centred), scaled
// about its centre by its measured scale alone: no correction, no offset.

#include "brands/Favicons.h"
#include "places/SavedPlace.h"
#include "platform/ui/View.h"
#include "views/MarkPicture.h"

struct PendingMark {
    SavedPlace saved;

    // The picture and its sizing key, given the site icons fetched so far.
    MarkPicture picture(const Favicons::Images& siteIcons) const;
    // The same from the application's site icons (read as an observed value).
    MarkPicture picture() const;

    // The icon of the installed application with a bundle identifier; the empty image when there is
    // none. Icons found are kept for the process (one decoding per application).
    static platform::gfx::Image applicationIcon(const std::string& bundleID);
    // Tests: forgets the icons kept.
    static void forgetIconsForTesting();

    // The mark as a view that fills the square offered to it (18 × 18 pt in a bubble).
    platform::ui::View body(const Favicons::Images& siteIcons) const;
    platform::ui::View body() const;

    // A picture shown as this kind of mark, sized under its key.
    static platform::ui::View draw(const MarkPicture& picture);
};
