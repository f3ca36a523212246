/*
 * Finds items of a page by name, in the order they were added. The returned pointers lead into the
 * page's own vector and go stale when it is changed or destroyed.
 */
#include "pagemodel.h"

namespace printing {

const Item *Report::find(std::size_t page, const QString &name) const
{
    if (page >= pages.size())
        return nullptr;
    for (const Item &item : pages[page].items)
        if (item.name == name)
            return &item;
    return nullptr;
}

std::vector<const Item *> Report::findAll(std::size_t page, const QString &name) const
{
    std::vector<const Item *> found;
    if (page < pages.size())
        for (const Item &item : pages[page].items)
            if (item.name == name)
                found.push_back(&item);
    return found;
}

}  // namespace printing
