#pragma once
// Tabs: the readers that find, name and judge tabs and sidebar chat rows in
// other applications' accessibility trees. One header per concern, all in the
// namespace `Tabs`; this one includes them all for callers that want
// everything.
//
// - ax/TabsNames.h: element primitives, display names, title cleaning and the
//   chat-or-page test;
// - ax/TabsWalk.h: the walk budget, the bounded walk, the window walk,
//   selection and the header above an input field;
// - ax/TabsLists.h: sidebar chat lists and paging them;
// - ax/TabsCache.h: the open-state cache and small element probes;
// - ax/TabsFields.h: finding by name, input fields, the stop-button probe and
//   synthetic clicks;
// - ax/TabsMemo.h: what one walk has read, so that it asks each attribute of
//   each element once.

#include "ax/TabsCache.h"
#include "ax/TabsFields.h"
#include "ax/TabsLists.h"
#include "ax/TabsMemo.h"
#include "ax/TabsNames.h"
#include "ax/TabsWalk.h"
