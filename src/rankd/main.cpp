// zellik-rankd: the daily challenge's ranking service. See the README's "Ranking service".
#include <iostream>
#include <string>
#include <vector>

#include "rankd/server.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return zk::rankd::runRankd(args, std::cout, std::cerr);
}
