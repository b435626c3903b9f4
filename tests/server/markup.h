#pragma once

// Small readers of what the web site sends, so tests check its structure rather than
// search its bytes: HTML start tags, a flat JSON object, a JPEG's size.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelumo::test {

struct Tag
{
    std::string name;
    std::map<std::string, std::string> attributes;
    // The decoded text up to the next tag.
    std::string text;
};

// The start tags of an HTML document in order: names and attribute names in lower case,
// values with character references decoded. Comments and end tags are skipped.
std::vector<Tag> startTags(std::string_view html);

// The first tag with that name whose attribute has that value; nothing when there is none.
std::optional<Tag> findTag(const std::vector<Tag>& tags, const std::string& name,
    const std::string& attribute = {}, const std::string& value = {});

// A JSON object whose values are strings, numbers or booleans, each as its text (strings
// decoded); nothing when the text is not such an object.
std::optional<std::map<std::string, std::string>> parseFlatJson(std::string_view json);

struct Dimensions
{
    int width = 0;
    int height = 0;
};
// The size in a baseline or progressive JPEG's frame header.
std::optional<Dimensions> jpegSize(std::string_view jpeg);

} // namespace pelumo::test
