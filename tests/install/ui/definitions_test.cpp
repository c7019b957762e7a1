// The fourteen fixed definitions: titles, items and codes, end marks.
#include "install/ui/menus.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One row per definition: the MenuDef under test, its title text, and each item's text number
// paired with its code.
struct Expected {
    const char* name;
    const MenuDef* menu;
    uint16_t title;
    std::vector<std::pair<uint16_t, uint16_t>> items; // text, code
};

} // namespace

TEST(MenuDefinitions, ItemsCodesAndEndMarks) {
    // Most items use their text number as their code. language_menu alone maps texts 48 and 49 to
    // codes 0 and 3, and disk_panel lists item 55 twice.
    const Expected table[] = {
        {"main_menu", &main_menu, 3, {{7, 7}, {6, 6}, {45, 45}, {1, 1}}},
        {"quit_menu", &quit_menu, 2, {{4, 4}, {5, 5}}},
        {"low_space_menu", &low_space_menu, 11, {{12, 12}, {13, 13}}},
        {"low_space_panel", &low_space_panel, 8, {{9, 9}, {10, 10}}},
        {"progress_panel", &progress_panel, 14, {{15, 15}, {16, 16}, {17, 17}}},
        {"directory_panel", &directory_panel, 14, {{19, 19}}},
        {"failed_panel", &failed_panel, 20, {{21, 21}, {22, 22}, {51, 51}}},
        {"complete_panel",
         &complete_panel,
         23,
         {{24, 24}, {25, 25}, {26, 26}, {27, 27}, {28, 28}, {29, 29}, {30, 30}, {31, 31}}},
        {"read_error_panel", &read_error_panel, 32, {{33, 33}, {35, 35}}},
        {"write_error_panel", &write_error_panel, 32, {{34, 34}, {35, 35}}},
        {"destination_menu", &destination_menu, 36, {{37, 37}}},
        {"bad_path_panel", &bad_path_panel, 38, {{39, 39}, {40, 40}}},
        {"language_menu", &language_menu, 46, {{48, 0}, {49, 3}}},
        {"disk_panel", &disk_panel, 54, {{55, 55}, {52, 52}, {55, 55}}},
    };
    for (const Expected& e : table) {
        const MenuDef& m = *e.menu;
        EXPECT_EQ(m.title, e.title) << e.name;
        // Every definition starts with item 0 current.
        EXPECT_EQ(m.current, 0) << e.name;
        ASSERT_EQ(m.count, e.items.size()) << e.name;
        for (size_t i = 0; i < e.items.size(); ++i) {
            EXPECT_EQ(m.items[i].text, e.items[i].first) << e.name << " item " << i;
            // Each item's detail number equals its text number.
            EXPECT_EQ(m.items[i].detail, e.items[i].first) << e.name << " item " << i;
            EXPECT_EQ(m.items[i].code, e.items[i].second) << e.name << " item " << i;
            // No real item may carry MENU_ESCAPE as its code.
            EXPECT_NE(m.items[i].code, MENU_ESCAPE) << e.name << " item " << i;
        }
        // The slot after the last item is the end mark, 0xFFFF in text, detail and code, so
        // items[] needs at least count + 1 slots.
        const MenuItem& mark = m.items[m.count];
        EXPECT_EQ(mark.text, 0xFFFF) << e.name;
        EXPECT_EQ(mark.detail, 0xFFFF) << e.name;
        EXPECT_EQ(mark.code, 0xFFFF) << e.name;
        // Every slot after the end mark, up to MENU_ITEM_SLOTS, is zero.
        for (int i = m.count + 1; i < MENU_ITEM_SLOTS; ++i) {
            EXPECT_EQ(m.items[i].text, 0) << e.name << " slot " << i;
            EXPECT_EQ(m.items[i].code, 0) << e.name << " slot " << i;
        }
    }
}
