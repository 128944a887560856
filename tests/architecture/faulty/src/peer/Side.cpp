#include "high/Local.h"
