# TAGVANE_RELEASE_DATE: the release day TAGVANE_RELEASE_DAY (YYYY-MM-DD) written out as the
# About dialog shows it, "14 March 2026" (day without a leading zero, the month in English).
if(NOT TAGVANE_RELEASE_DAY MATCHES "^([0-9][0-9][0-9][0-9])-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])$")
  message(FATAL_ERROR "TAGVANE_RELEASE_DAY is not a day written YYYY-MM-DD: '${TAGVANE_RELEASE_DAY}'")
endif()
set(_tagvane_year ${CMAKE_MATCH_1})
math(EXPR _tagvane_month "${CMAKE_MATCH_2} - 1")
math(EXPR _tagvane_day "${CMAKE_MATCH_3} + 0")
set(_tagvane_months January February March April May June July August September October
    November December)
list(GET _tagvane_months ${_tagvane_month} _tagvane_month_name)
set(TAGVANE_RELEASE_DATE "${_tagvane_day} ${_tagvane_month_name} ${_tagvane_year}")
