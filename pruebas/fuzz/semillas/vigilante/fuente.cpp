// c \
sigue
const QString h = R"x(QLabel { color: #123456; } // no)x";
int a = 1'000; char c = '"'; /* b
 */ "s\"//"
#if 0
it's
#endif
