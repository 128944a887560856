#include "Local.h"
#include "low/Base.h"

#include <sys/types.h>
