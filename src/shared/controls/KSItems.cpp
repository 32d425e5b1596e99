/*
 * Splits an `items` value into its texts and finds the item list behind a widget.
 */
#include "shared/controls/KSItems.h"

#include <QWidget>

IKSItemList* QueryItemList(QWidget* widget) {
    return dynamic_cast<IKSItemList*>(widget);
}

// Empty pieces count as items: "a||b|" gives "a", "", "b" and "".
std::vector<std::string> SplitItems(const std::string& value) {
    std::vector<std::string> items;
    if (value.empty())
        return items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = value.find('|', start);
        items.push_back(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return items;
        start = bar + 1;
    }
}
