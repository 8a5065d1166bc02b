// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The View menu's Coloring submenu: its title, one radio item per colouring
// mode in the order of kColorings, and the commands of those items.

#include "engine/Coloring.h"
#include "setscape/CommandIds.h"

#include <array>
#include <optional>

inline constexpr const char* kColoringMenuTitle = "Co&loring";

struct ColoringMenuItem {
    ColoringMode mode;
    const char* text;
};
inline constexpr std::array<ColoringMenuItem, kColorings.size()> kColoringMenu{{
    {ColoringMode::Linear, "&Linear"},
    {ColoringMode::Smooth, "&Smooth"},
    {ColoringMode::Fire, "&Fire"},
    {ColoringMode::Ocean, "&Ocean"},
    {ColoringMode::Rainbow, "&Rainbow"},
    {ColoringMode::InOut, "&In and Out Colors"},
}};

// The command of the item at `index` of kColoringMenu.
constexpr int ColoringCommand(std::size_t index)
{
    return ID_VIEW_COLORING_FIRST + (int)index;
}

// The mode whose item has command `id`, or nullopt.
constexpr std::optional<ColoringMode> ColoringOfCommand(int id)
{
    const int index = id - ID_VIEW_COLORING_FIRST;
    if (index < 0 || index >= (int)kColoringMenu.size())
        return std::nullopt;
    return kColoringMenu[(std::size_t)index].mode;
}
