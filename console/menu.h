// How the Menu takes its choice: by the item's key alone (the default), or
// also with a highlight bar that the cursor keys move and Enter takes.
#pragma once

extern bool MenuArrowKeys;
