#pragma once

// libwmf's headers. Its type macros U8 and U16 would rewrite names in Qt's headers included later; the
// structures keep their types once declared, so those macros go.
#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>

#undef U8
#undef U16
