// The desktop program. Its console window is not built yet: until then it
// says so and ends.
#include <cstdio>

int main() {
    std::fputs(
        "plyswap: the console window is not built yet; the conversion engine and its tests are.\n",
        stderr);
    return 0;
}
