// Prints kwxBuildPath(argv[1]), for the test that moves this program around.
#include "kwxBuildPath.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::printf("%s\n", kwxBuildPath(argv[1]));
    return 0;
}
