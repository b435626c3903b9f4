#pragma once

#include "controls/mainstate.h"

#include <optional>

class FormAnswer;

// The cloud list of a "/getvids/" answer: the six list fields split at ";" with empty
// items kept, or nothing when a field is missing or the lists are not parallel.
[[nodiscard]] std::optional<CloudVideoList> parseCloudList(const FormAnswer& answer);
