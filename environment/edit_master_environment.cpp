#include "environment/environment_block.h"
#include "environment/master_environment.h"
#include "platform/dos_platform.h"

MasterSearch FindMasterVariable(ByteView) { return MasterSearch{false, 0, 0}; }

// Not built yet: every assignment is refused.
bool SetMasterVariable(ByteView) { return false; }
