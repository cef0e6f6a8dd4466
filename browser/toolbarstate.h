#pragma once

// Which toolbar buttons and menus are enabled in each view. "back", "forward" and "ToPC" are
// always enabled.
struct ToolbarState {
    bool view;
    bool search;
    bool mediaPlayer;
    bool remove;  // the "delete" button
    bool toIPod;
    bool columnsMenu;
};

constexpr ToolbarState toolbarStateFor(bool playlistView, bool fromShare)
{
    if (playlistView)
        return {true, false, false, false, !fromShare, false};
    return {false, true, true, !fromShare, !fromShare, true};
}
