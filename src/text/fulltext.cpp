#include "text/fulltext.h"

FullTextState gFullText;
