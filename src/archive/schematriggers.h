#pragma once

// The triggers of an archive's own schema never run on this program's
// connections (Database turns them off, with views, on each one). Tests
// plant failures with such triggers: for them, connections opened
// afterwards run them.
namespace SchemaTriggers {

void setRunForTests(bool run);
bool run();

} // namespace SchemaTriggers
