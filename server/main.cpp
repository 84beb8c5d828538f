// The game server's entry. Until the process frame exists there is nothing to run.
#include <cstdio>

int main() {
    std::puts("nothing to run yet");
    return 0;
}
