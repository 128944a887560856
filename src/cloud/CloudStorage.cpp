#include "cloud/CloudStorage.h"

// The interface's meta-object code is compiled here.
