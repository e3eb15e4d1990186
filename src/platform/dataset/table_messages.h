#pragma once
// The table's error message that both the table and its fields raise.

namespace platform {

inline constexpr const char* kNotEditing = "Dataset not in edit or insert mode";

} // namespace platform
