#include "text/blog.h"

void ClearBlog() {}
