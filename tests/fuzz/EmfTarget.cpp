#include "FuzzSupport.h"
#include "PictureChecks.h"

// Through the helper program: whatever the converters do with the file, the loader must only fail, and in time.
void FuzzEmf(FuzzInput input) {
    LoadMetafileInput(Bytes(input), QStringLiteral("emf"));
}
