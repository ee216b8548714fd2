// The `mask` command: an input form read item by item up to `endmask`,
// run as a dialog; the button that ends it is reported in MaskRet&.
#pragma once

namespace dosinst {

struct Run;

void cmd_mask(Run& run);

}  // namespace dosinst
