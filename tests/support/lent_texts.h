#pragma once
// Whole texts lent to a table by row, as the shared register lends those of
// another client's rows (platform/dataset/original_texts.h); any field.
#include <map>
#include <string>

#include "platform/dataset/original_texts.h"

struct LentTexts final : platform::OriginalTexts {
    std::map<platform::RowId, std::string> texts;
    const std::string* original(platform::RowId row, int) const override
    {
        const auto it = texts.find(row);
        return it == texts.end() ? nullptr : &it->second;
    }
};
