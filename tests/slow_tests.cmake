# SPDX-License-Identifier: GPL-3.0-or-later
# Read by ctest after the discovered test cases (TEST_INCLUDE_FILES): the cases that wait for
# real time to pass, labelled slow and started first.
set_tests_properties(
    DesktopProviders.TheProgramRunFromTheBuildFolderPostsItsNoticeWithItsIcon
    PROPERTIES LABELS slow COST 1000)
