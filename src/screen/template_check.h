// What is wrong with a field template, for the script checker: the reader
// absorbs every malformed template somehow, but a count without a class,
// a letter that names no class or a picture longer than a field can show
// is almost never what the author meant.
#pragma once

#include <string>
#include <string_view>

namespace dosinst {

// The first problem of the template, or "" when it is well formed.
std::string template_problem(std::string_view tmpl);

}  // namespace dosinst
