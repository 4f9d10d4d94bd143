# Sources compiled alone in a batch build (ZV_UNITY): each defines, in its
# own unnamed namespace, a helper or a type of the same name as another
# file of its target.  A new clash shows in the batch build as a
# redefinition or an ambiguous call: rename the helper (or share one), or
# list the file here.
set(ZV_UNITY_ALONE
  src/console/signals.cpp
  src/console/terminal_backend.cpp
  src/console/terminal_keys.cpp
  src/console/widgets/memo_edit.cpp
  src/dbf/dbt_file.cpp
  src/registers/record_register.cpp
  src/reports/export_run.cpp
  src/session/end_of_work.cpp
  src/session/error_dump.cpp
  src/session/frame_setup.cpp
  src/session/session_marks.cpp
  src/tables/fk_fields.cpp
  src/ui/search_form.cpp
  tests/frame/mem_file_test.cpp
  tests/ntx/file_names_test.cpp
  tests/ntx/ntx_build_test.cpp
  tests/ntx/ntx_share_test.cpp
  tests/ntx/ntx_tree_test.cpp
  tests/reports/nprint_test.cpp
  tests/reports/printer_setup_test.cpp
  tests/session/change_register_test.cpp
  tools/fkbooks/check.cpp
)
