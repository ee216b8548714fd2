// The `mask` command: an input form read item by item up to `endmask`,
// run as a dialog; the button that ends it is reported in MaskRet&.
#pragma once

namespace dosinst {

struct Run;

void cmd_mask(Run& run);
// Start-up hook: defines the built-in character classes of the templates.
void init_template_classes(Run& run);

}  // namespace dosinst
