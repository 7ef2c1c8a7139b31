#include "installer.hpp"

int main() {
  return tovrin::service::run_cli();
}
