#pragma once
// ChatMark: the mark of a live place inside its bubble.
//
// The picture, first that applies:
//   1. the site icon of the place's host, when the place shows no AI assistant
//      (its brand key is absent or not an agent key) and the icon has arrived
//      (`Favicons`); sized under "site:" + host;
//   2. the brand picture of the place's brand key;
//   3. the running application's icon.
// Pictures 2 and 3 are sized under the brand key, else under "app:" + bundle
// identifier ("app:" + application name for a place without one).
//
// The picture fills the square offered to it (aspect kept, centred), scaled
// about its centre by the key's correction factor times its measured scale and
// moved by the correction's offset (`OpticalMass`).

#include "brands/Favicons.h"
#include "places/Place.h"
#include "platform/ui/View.h"
#include "views/MarkPicture.h"

struct ChatMark {
    Place place;

    // The picture and its sizing key, given the site icons fetched so far.
    MarkPicture picture(const Favicons::Images& siteIcons) const;
    // The same from the application's site icons (read as an observed value).
    MarkPicture picture() const;

    // The mark as a view that fills the square offered to it (18 × 18 pt in a bubble).
    platform::ui::View body(const Favicons::Images& siteIcons) const;
    platform::ui::View body() const;

    // A picture shown as this kind of mark, sized under its key.
    static platform::ui::View draw(const MarkPicture& picture);
};
